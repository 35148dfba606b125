/*
 * Describes the decoder to code that has to choose one: its settings and their defaults, whether
 * it may run, and the formats it takes and gives, with a factory that builds it. TavixDecoders
 * also creates this description while it initializes, to validate its configuration and match
 * output formats, and reads its thread settings under the same keys.
 */
#include "TavixDecoderMetaData.h"

#include "TavixDecoders.h"

#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"

std::vector<PropertyInfo> TavixDecoderMetaData::properties() const
{
    return {
        componentProperty(kSupportCheckKey, "Auto", 4, "Auto;On;Off",
                          "If the support check for the Tavix decoder should run. Auto = Run Check, On = Force Pass, "
                          "Off = Force Failure"),
        componentProperty(kThreadsKey, "0", 6, "0;1024",
                          "The number of threads to create in the decoder pool. If zero the system will pick "
                          "automatically"),
        componentProperty(kMaxAutoThreadsKey, "16", 6, "0;1024",
                          "The max number of threads, when automatically choosing, to create in the decoder pool."),
        componentProperty(kMaxThreadsKey, "32", 6, "0;1024",
                          "The max number of threads to create in the decoder pool."),
    };
}

bool TavixDecoderMetaData::isSupported(ISystemInterface* system) const
{
    // Without a system there is no setting to consult, so the decoder passes; a system that has no
    // properties throws instead.
    if (system == nullptr)
        return true;
    const auto properties = system->properties();
    if (!properties)
        throw Utilities::Exception("Invalid properties, unable to check for support");
    // The comparison is exact, so "off" in lower case or an empty value still passes.
    return properties->getPropertyValue(kSupportCheckKey) != "Off";
}

std::vector<MediaOptions> TavixDecoderMetaData::supportedOutputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
}

std::vector<EncoderOptions> TavixDecoderMetaData::supportedEncodeFormats() const
{
    return {
        EncoderOptions({"Tavix3", "Tavix2", "Move"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_444}, false),
        EncoderOptions({"JPEGLS1", "RAW"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_444}, true),
    };
}

IScreenDecoderPtr TavixDecoderMetaData::createDecoder(DecoderConfig config) const
{
    return std::make_shared<TavixDecoders>(std::move(config));
}
