#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"
#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include <utility>
#include <vector>

namespace KinetraTesting {

// Sending-side components that only answer what the framework reads from them.
class FakeScreenCapturer : public IScreenCapturer {
public:
    FakeScreenCapturer(CapturerConfig config_, IHardwareDevicePtr device_, MediaInfo output_)
        : config(std::move(config_)), device(std::move(device_)), output(output_)
    {
    }
    const CapturerConfig& getConfig() override { return config; }
    IHardwareDevicePtr getHardwareDevice() override { return device; }
    MediaInfo getOutputFormat() override { return output; }

    CapturerConfig config;
    IHardwareDevicePtr device;
    MediaInfo output;
};

class FakeScreenEncoder : public IScreenEncoder {
public:
    FakeScreenEncoder(EncoderConfig config_, std::vector<MediaInfo> inputs_)
        : config(std::move(config_)), inputs(std::move(inputs_))
    {
    }
    const EncoderConfig& getConfig() const override { return config; }
    std::vector<MediaInfo> inputFormats() const override { return inputs; }

    EncoderConfig config;
    std::vector<MediaInfo> inputs;
};

// Remembers the source and the roles it was made for, and hands on its own output description.
class FakeImageProcessor : public ImageProcessor {
public:
    FakeImageProcessor(std::string name_, ImageProcessorConfig config_, IPSourceInfo source_, IPSourceInfo output_)
        : ImageProcessor(config_, source_), label(std::move(name_)), config(std::move(config_)),
          source(std::move(source_)), output(std::move(output_))
    {
    }
    IPSourceInfo getOutputInfo() const override { return output; }
    std::string name() const override { return label; }

    std::string label;
    ImageProcessorConfig config;
    IPSourceInfo source;
    IPSourceInfo output;

protected:
    bool perform(const IVideoFramePtr&, const IVideoFramePtr&, UpdateMode) override { return true; }
};

} // namespace KinetraTesting
