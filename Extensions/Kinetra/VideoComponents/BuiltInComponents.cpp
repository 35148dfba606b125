#include "BuiltInComponents.h"

BuiltInComponents BuiltInComponents::standard()
{
    // The decoders and the sending side's components add their makers here, in the order above,
    // when their descriptions are part of the library.
    return BuiltInComponents{};
}
