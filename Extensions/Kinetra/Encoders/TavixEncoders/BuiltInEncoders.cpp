/*
 * Lists the factories that make the built-in encoders' metadata objects.
 */
#include "BuiltInEncoders.h"

#include "TavixEncodersMetaData.h"

std::vector<BuiltInComponents::EncoderMaker> builtInEncoders()
{
    return {
        [] { return std::make_shared<Encoders::TavixEncodersMetaData>(); },
    };
}
