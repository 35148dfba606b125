/*
 * Describes the H.264 decoder to the component system and builds it on request. The describing
 * methods return fixed values made anew at each call, so they can be asked before a decoder
 * exists. Of the settings listed here, only the support check is read in these methods; the others
 * are left to the decoder itself.
 */
#include "FFMPEGDecoderMetaData.h"

#include "FFMPEGDecoderVT.h"

#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"

Speed FFMPEGDecoderMetaData::speed() const
{
    return 3;
}

std::vector<PropertyInfo> FFMPEGDecoderMetaData::properties() const
{
    // A setting with a fixed choice lists its values separated by semicolons; the others leave
    // that text empty.
    return {
        componentProperty("Video.Decoders.FFMPEG.RescalingAlgorithmFlags", "SWS_BILINEAR", 2, "",
                          "Filter flags to use for frame color space conversion"),
        componentProperty("Video.Decoders.FFMPEG.UseHwAcceleration", "1", 3, "",
                          "Use hardware acceleration if available"),
        componentProperty("Video.Decoders.FFMPEG.AllowHwAccelerationInEmulation", "1", 3, "",
                          "Allow use of hardware acceleration in emulated platforms (Mac M1)"),
        componentProperty("Video.Decoders.FFMPEG.LogLevel", "panic", 4,
                          "quiet;panic;fatal;error;warning;info;verbose;debug;trace",
                          "Log level for the ffmpeg library"),
        componentProperty(
            "Video.Decoders.FFMPEG.SupportCheck", "Auto", 4, "Auto;On;Off",
            "If the support check for the FFMPEG decoder should run. Auto = Run Check, On = Force Pass, Off = Force "
            "Failure"),
    };
}

bool FFMPEGDecoderMetaData::isSupported(ISystemInterface* system) const
{
    SafePtr<ISystemInterface*> host(system);
    const std::shared_ptr<Utilities::IProperties> properties = host->properties();
    if (!properties)
        throw Utilities::Exception("Invalid properties, unable to check for support");
    const std::string key = "Video.Decoders.FFMPEG.SupportCheck";
    // An unregistered setting reads as its default, "Auto".
    if (!properties->doesPropertyExist(key))
        return true;
    // The match is exact and only "Off" refuses: "On" and "Auto" both give true, and so would
    // "off" in lower case. Hardware is not probed here, since the decoder can also work in
    // software.
    return properties->getPropertyValue(key) != "Off";
}

std::vector<MediaOptions> FFMPEGDecoderMetaData::supportedOutputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
}

std::vector<EncoderOptions> FFMPEGDecoderMetaData::supportedEncodeFormats() const
{
    return {EncoderOptions({"H264"}, {ComponentBits::Bits_8, ComponentBits::Any},
                           {ChromaSampling::Chroma_420, ChromaSampling::Any}, false)};
}

IScreenDecoderPtr FFMPEGDecoderMetaData::createDecoder(DecoderConfig config) const
{
    // The config is this method's own copy, so it can be moved on. The null stands where a test
    // would pass its own call layer.
    return std::make_shared<FFMPEGDecoderVT>(std::move(config), nullptr);
}
