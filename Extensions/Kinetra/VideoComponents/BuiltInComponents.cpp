#include "BuiltInComponents.h"

#include "Extensions/Kinetra/Encoders/TavixEncoders/TavixEncodersMetaData.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoderMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareCRCDifferencerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareDifferencerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareResizerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareRotatorMetaData.h"
#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"

BuiltInComponents BuiltInComponents::standard()
{
    // The sending side's components add their makers here, in the order of the header, when their
    // descriptions are part of the library.
    BuiltInComponents builtIns;
    builtIns.decoders.push_back([] { return std::make_shared<TavixDecoderMetaData>(); });
    builtIns.decoders.push_back([] { return std::make_shared<FFMPEGDecoderMetaData>(); });
    builtIns.encoders.push_back([] { return std::make_shared<Encoders::TavixEncodersMetaData>(); });
    builtIns.imageProcessors.push_back([] { return std::make_shared<SoftwareResizerMetaData>(); });
    builtIns.imageProcessors.push_back([] { return std::make_shared<SoftwareRotatorMetaData>(); });
    builtIns.imageProcessors.push_back([] { return std::make_shared<SoftwareDifferencerMetaData>(); });
    builtIns.imageProcessors.push_back([] { return std::make_shared<SoftwareCRCDifferencerMetaData>(); });
    return builtIns;
}
