#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"

#include "Extensions/Kinetra/DecodePipeline/BuiltInDecoders.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/BuiltInEncoders.h"
#include "Extensions/Kinetra/ImageProcessors/BuiltInImageProcessors.h"

// The library's top puts the families together, so that the component framework below it names
// no codec; each family lists its own members in the order that gives them their ids.
BuiltInComponents BuiltInComponents::standard()
{
    BuiltInComponents builtIns;
    builtIns.decoders = builtInDecoders();
    builtIns.encoders = builtInEncoders();
    builtIns.imageProcessors = builtInImageProcessors();
    return builtIns;
}
