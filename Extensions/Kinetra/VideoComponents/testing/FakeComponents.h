#pragma once

#include "Extensions/Kinetra/VideoComponents/CapturerMetaData.h"
#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/EncoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "Extensions/Kinetra/VideoComponents/ImageProcessorMetaData.h"

#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/ISystemInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KinetraTesting {

// A host system interface whose only services are a property system the test fills and the
// program folder the test names.
class FakeSystemInterface : public ISystemInterface {
public:
    std::shared_ptr<ILayoutMonitor> layoutMonitor() override { return nullptr; }
    std::shared_ptr<ISystemLogger> logger() override { return nullptr; }
    std::shared_ptr<Utilities::IProperties> properties() override { return props; }
    std::shared_ptr<Utilities::Statistics> stats() override { return nullptr; }
    std::string getApplicationPath() override { return applicationPath; }
    std::shared_ptr<IUserInterface> userInterface() override { return nullptr; }
    void initializeUIInterface(std::shared_ptr<ISettingsWindow>) override {}

    std::shared_ptr<Utilities::PropertiesSystem> props;
    std::string applicationPath = "/nowhere";
};

// The sending side's component interfaces are only passed on by the framework, so a test gives
// out handles that own a token and are compared, never called.
template <typename Interface> std::shared_ptr<Interface> opaqueHandle()
{
    auto token = std::make_shared<int>(0);
    return std::shared_ptr<Interface>(token, reinterpret_cast<Interface*>(token.get()));
}

// A decoder that only remembers its configuration.
class FakeDecoder : public IScreenDecoder {
public:
    explicit FakeDecoder(DecoderConfig config, std::string name = "FakeDecoder")
        : m_config(std::move(config)), m_name(std::move(name))
    {
    }
    std::string name() const override { return m_name; }
    VideoPoolCheckout decode(DecoderData, DecodeMode) override { return {}; }
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() override { return m_config.hardwareDevice; }
    MediaInfo outputFormat() override { return {}; }
    FrameInfo frameInfo() override { return {}; }
    const DecoderConfig& getConfig() override { return m_config; }
    void setStatisticsRoot(std::shared_ptr<Utilities::Statistics>) override {}

private:
    DecoderConfig m_config;
    std::string m_name;
};

// Describes itself from public members; counts creations. By default it creates a FakeDecoder.
class FakeDecoderMetaData : public DecoderMetaData {
public:
    FakeDecoderMetaData(std::string name_, Speed speed_, std::vector<MediaOptions> outputs_,
                        std::vector<EncoderOptions> formats_)
        : fakeName(std::move(name_)), fakeSpeed(speed_), outputs(std::move(outputs_)), formats(std::move(formats_))
    {
    }
    std::string name() const override { return fakeName; }
    Speed speed() const override { return fakeSpeed; }
    std::vector<PropertyInfo> properties() const override { return props; }
    bool isSupported(ISystemInterface* system) const override
    {
        lastSystem = system;
        return supported;
    }
    std::vector<MediaOptions> supportedOutputs() const override { return outputs; }
    std::vector<EncoderOptions> supportedEncodeFormats() const override { return formats; }
    IScreenDecoderPtr createDecoder(DecoderConfig config) const override
    {
        ++createCalls;
        if (creator)
            return creator(std::move(config));
        return std::make_shared<FakeDecoder>(std::move(config), fakeName);
    }

    std::string fakeName;
    Speed fakeSpeed;
    std::vector<MediaOptions> outputs;
    std::vector<EncoderOptions> formats;
    std::vector<PropertyInfo> props;
    bool supported = true;
    std::function<IScreenDecoderPtr(DecoderConfig)> creator;
    mutable int createCalls = 0;
    mutable ISystemInterface* lastSystem = nullptr;
};

class FakeEncoderMetaData : public EncoderMetaData {
public:
    FakeEncoderMetaData(std::string name_, Speed speed_, std::vector<MediaOptions> inputs_,
                        std::vector<EncoderOptions> formats_)
        : fakeName(std::move(name_)), fakeSpeed(speed_), inputs(std::move(inputs_)), formats(std::move(formats_))
    {
    }
    std::string name() const override { return fakeName; }
    Speed speed() const override { return fakeSpeed; }
    std::vector<PropertyInfo> properties() const override { return props; }
    bool isSupported(ISystemInterface*) const override { return supported; }
    std::vector<MediaOptions> supportedInputs() const override { return inputs; }
    std::vector<EncoderOptions> supportedEncodeFormats() const override { return formats; }
    IScreenEncoderPtr createEncoder(EncoderConfig config) const override
    {
        ++createCalls;
        if (creator)
            return creator(std::move(config));
        return handle;
    }

    std::string fakeName;
    Speed fakeSpeed;
    std::vector<MediaOptions> inputs;
    std::vector<EncoderOptions> formats;
    std::vector<PropertyInfo> props;
    bool supported = true;
    std::function<IScreenEncoderPtr(EncoderConfig)> creator;
    IScreenEncoderPtr handle = opaqueHandle<IScreenEncoder>();
    mutable int createCalls = 0;
};

class FakeImageProcessorMetaData : public ImageProcessorMetaData {
public:
    FakeImageProcessorMetaData(std::string name_, Speed speed_, ImageProcessorRoles roles_,
                               std::vector<MediaOptions> inputs_)
        : fakeName(std::move(name_)), fakeSpeed(speed_), fakeRoles(std::move(roles_)), inputs(std::move(inputs_))
    {
    }
    std::string name() const override { return fakeName; }
    Speed speed() const override { return fakeSpeed; }
    std::vector<PropertyInfo> properties() const override { return props; }
    bool isSupported(ISystemInterface*) const override { return supported; }
    std::vector<MediaOptions> supportedInputs() const override { return inputs; }
    std::vector<MediaOptions> supportedOutputs() const override { return inputs; }
    ImageProcessorRoles roles() const override { return fakeRoles; }
    ProcessingMode mode() const override { return ProcessingMode::CPU; }
    ImageProcessorPtr createImageProcessor(ImageProcessorConfig config, IPSourceInfo source) const override
    {
        ++createCalls;
        if (creator)
            return creator(std::move(config), std::move(source));
        return handle;
    }

    std::string fakeName;
    Speed fakeSpeed;
    ImageProcessorRoles fakeRoles;
    std::vector<MediaOptions> inputs;
    std::vector<PropertyInfo> props;
    bool supported = true;
    ImageProcessorPtr handle = opaqueHandle<ImageProcessor>();
    std::function<ImageProcessorPtr(ImageProcessorConfig, IPSourceInfo)> creator;
    mutable int createCalls = 0;
};

class FakeCapturerMetaData : public CapturerMetaData {
public:
    FakeCapturerMetaData(std::string name_, Speed speed_, std::vector<MediaOptions> outputs_)
        : fakeName(std::move(name_)), fakeSpeed(speed_), outputs(std::move(outputs_))
    {
    }
    std::string name() const override { return fakeName; }
    Speed speed() const override { return fakeSpeed; }
    std::vector<PropertyInfo> properties() const override { return props; }
    bool isSupported(ISystemInterface*) const override { return supported; }
    std::vector<MediaOptions> supportedOutputs() const override { return outputs; }
    IScreenCapturerPtr createCapturer(CapturerConfig config) const override
    {
        ++createCalls;
        lastConfig = std::move(config);
        return handle;
    }

    std::string fakeName;
    Speed fakeSpeed;
    std::vector<MediaOptions> outputs;
    std::vector<PropertyInfo> props;
    bool supported = true;
    IScreenCapturerPtr handle = opaqueHandle<IScreenCapturer>();
    mutable int createCalls = 0;
    mutable CapturerConfig lastConfig;
};

inline const MediaInfo kBgraCV(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);
inline const MediaInfo kBgraRaw(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
inline const MediaInfo kNv12CV(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::CVMedia);
inline const MediaInfo kAnyFormat(PixelLayout::Any, ComponentBits::Any, MediaId::Any);

// Frame formats: BGRA, 8 bits, any memory.
inline std::vector<MediaOptions> bgraOutputs()
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
}

// "H264" with 8 bits or Any, 4:2:0 or Any, not lossless.
inline std::vector<EncoderOptions> h264Formats()
{
    return {EncoderOptions({"H264"}, {ComponentBits::Bits_8, ComponentBits::Any},
                           {ChromaSampling::Chroma_420, ChromaSampling::Any}, false)};
}

// The four legacy codecs, 8 bits 4:4:4: "RAW" and "JPEGLS1" lossless, "Tavix2" and "Tavix3" not.
inline std::vector<EncoderOptions> legacyFormats()
{
    return {EncoderOptions({"Tavix2", "Tavix3"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_444}, false),
            EncoderOptions({"RAW", "JPEGLS1"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_444}, true)};
}

inline CodecInformation codec(std::string name, ComponentBits bits = ComponentBits::Bits_8,
                              ChromaSampling chroma = ChromaSampling::Chroma_420, bool lossless = false)
{
    return CodecInformation{std::move(name), 0, bits, chroma, lossless};
}

inline DecoderConfig decoderConfig(CodecInformation codec_, std::vector<MediaInfo> outputs)
{
    DecoderConfig config;
    config.codec = std::move(codec_);
    config.outputFormats = std::move(outputs);
    return config;
}

} // namespace KinetraTesting
