#include "MetadataChecks.h"

#include "DecoderMetaData.h"
#include "EncoderMetaData.h"
#include "IVideoComponentRegistry.h"

bool isValidEncodedFormat(const CodecInformation& codec, const std::vector<EncoderOptions>& options)
{
    for (const CodecInformation& entry : translateEncoderOptions(options)) {
        if (conditionalEqual(codec, entry))
            return true;
    }
    return false;
}

bool coversWantedFormat(const std::vector<MediaOptions>& supported, const std::vector<MediaInfo>& wanted)
{
    for (const MediaInfo& entry : translateMediaOptions(supported)) {
        for (const MediaInfo& format : wanted) {
            if (entry.optionallyEqual(format))
                return true;
        }
    }
    return false;
}

namespace {

// The three tests in their order; the first failure names its reason.
template <typename Description, typename Config>
bool checkComponent(const Description& component, ISystemInterface* system, const std::vector<MediaInfo>& wanted,
                    const Config& config, const char* systemReason, std::string& reason)
{
    if (!component.containsSupportedFormat(wanted)) {
        reason = "Not a valid input format";
        return false;
    }
    if (!component.isSupportedEncodedFormat(config.codec)) {
        reason = "Doesn't support the supplied codec";
        return false;
    }
    if (!component.isSupported(system)) {
        reason = systemReason;
        return false;
    }
    return true;
}

} // namespace

bool checkForSupport(std::shared_ptr<DecoderMetaData> decoder, IVideoComponentRegistryPtr registry,
                     const DecoderConfig& config, std::string& reason)
{
    return checkComponent(*decoder, registry->getSystemInterface(), config.outputFormats, config,
                          "Not supported on system", reason);
}

bool checkForSupport(std::shared_ptr<EncoderMetaData> encoder, IVideoComponentRegistryPtr registry,
                     const EncoderConfig& config, std::string& reason)
{
    return checkComponent(*encoder, registry->getSystemInterface(), {config.inputFormat}, config,
                          "Failed support check", reason);
}
