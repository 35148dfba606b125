#pragma once

#include "ComponentConfigs.h"
#include "IVideoComponentRegistry.h"
#include "VideoComponentsFwd.h"

#include "video/Frames/FrameData.h"
#include "video/Frames/VideoFrameFwd.h"

#include <memory>

// Turns a component id into a working component: looks the id up in the registry's map of that
// kind, refuses a component that is not supported on this system, and lets its description
// validate and create. It chooses nothing and keeps nothing but the registry.
//
// Every failure is a Utilities::Exception "<method> - <message>"; exceptions of the validation and
// of the creators reach the caller unchanged. Threads: any; no lock (the registry is only read
// once the component system is initialised).
class VideoComponentFactory {
public:
    // Throws "VideoComponentFactory::VideoComponentFactory - Failed to create Video Component
    // Registry." for an empty registry.
    explicit VideoComponentFactory(const IVideoComponentRegistryPtr& registry);
    virtual ~VideoComponentFactory() = default;

    virtual IScreenCapturerPtr createCapturer(const unsigned int id, const CapturerConfig& config) const;
    virtual IScreenDecoderPtr createDecoder(const unsigned int id, const DecoderConfig& config) const;
    virtual IScreenEncoderPtr createEncoder(const unsigned int id, const EncoderConfig& config) const;
    // Media ids up to CVMedia are built-in kinds; above them the registered media creators are
    // asked, under the key (media id - 9).
    virtual IVideoFramePtr createMedia(const MediaId mediaId, const FrameData& data, IHardwareDevicePtr device);
    virtual ImageProcessorPtr createImageProcessor(const unsigned int id, const ImageProcessorConfig& config,
                                                   IPSourceInfo source) const;
    // Empty when the registry has no cursor creator.
    virtual std::shared_ptr<ICursor> createCursor() const;

private:
    IVideoComponentRegistryPtr m_registry;
};
