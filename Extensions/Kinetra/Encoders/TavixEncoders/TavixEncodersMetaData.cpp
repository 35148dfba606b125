#include "TavixEncodersMetaData.h"

#include "TavixEncoders.h"

#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"

#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"

namespace Encoders {

std::vector<PropertyInfo> TavixEncodersMetaData::properties() const
{
    return {
        componentProperty(kSupportCheckKey, "Auto", 4, "Auto;On;Off",
                          "If the support check for the Tavix Encoder should run. Auto = Run Check, On = Force Pass, "
                          "Off = Force Failure"),
        componentProperty(TavixEncoders::kThreadsKey, "0", 6, "0;1024",
                          "The number of threads to create in the decoder pool. If zero the system will pick "
                          "automatically"),
        componentProperty(TavixEncoders::kMaxAutoThreadsKey, "16", 6, "0;1024",
                          "The max number of threads, when automatically choosing, to create in the decoder pool."),
        componentProperty(TavixEncoders::kMaxThreadsKey, "32", 6, "0;1024",
                          "The max number of threads to create in the decoder pool."),
        componentProperty(TavixEncoders::kForceQualityBoostKey, "1", 3, "",
                          "Turn the quality boost on inside the encoder. Must be used with UseLegacyQualityControl"),
        componentProperty(TavixEncoders::kLegacyQualityKey, "1", 3, "",
                          "Use the legacy quality control algorithm for legacy connections"),
    };
}

bool TavixEncodersMetaData::isSupported(ISystemInterface* system) const
{
    const auto properties = system ? system->properties() : nullptr;
    if (!properties)
        throw Utilities::Exception("Invalid properties, unable to check for support");
    return properties->getPropertyValue(kSupportCheckKey) != "Off";
}

// The encoder makes exactly what the built-in decoder reads, from the frames it gives out.
std::vector<MediaOptions> TavixEncodersMetaData::supportedInputs() const
{
    return TavixDecoderMetaData().supportedOutputs();
}

std::vector<EncoderOptions> TavixEncodersMetaData::supportedEncodeFormats() const
{
    return TavixDecoderMetaData().supportedEncodeFormats();
}

IScreenEncoderPtr TavixEncodersMetaData::createEncoder(EncoderConfig config) const
{
    return std::make_shared<TavixEncoders>(std::move(config));
}

} // namespace Encoders
