#include "BuiltInDecoders.h"

#include "Extensions/Kinetra/H264/FFMPEGDecoderMetaData.h"
#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"

std::vector<BuiltInComponents::DecoderMaker> builtInDecoders()
{
    return {
        [] { return std::make_shared<TavixDecoderMetaData>(); },
        [] { return std::make_shared<FFMPEGDecoderMetaData>(); },
    };
}
