#pragma once

#include "BuiltInComponents.h"
#include "IVideoComponentRegistry.h"

#include <vector>

// The registry of the component system; it registers the built-in components when asked.
// PluginRegistry derives from it. Same threading as its interface: no lock.
class VideoComponentRegistry : public IVideoComponentRegistry {
public:
    // With registerBuiltIns the standard built-in decoders, encoders and image processors are
    // registered, in that order, so they take the first ids of their kinds.
    VideoComponentRegistry(ISystemInterface* system, bool registerBuiltIns);
    // The same with another set of built-ins.
    VideoComponentRegistry(ISystemInterface* system, BuiltInComponents builtIns);
    ~VideoComponentRegistry() override;
    VideoComponentRegistry(const VideoComponentRegistry&) = delete;
    VideoComponentRegistry& operator=(const VideoComponentRegistry&) = delete;

    const CapturerMap& getRegisteredCapturers() const override;
    const DecoderMap& getRegisteredDecoders() const override;
    const EncoderMap& getRegisteredEncoders() const override;
    const MediaCreatorMap& getRegisteredMedia() const override;
    const ImageProcessorMap& getRegisteredImageProcessors() const override;
    const CodecMap& getRegisteredCodecs() const override;
    // The registered creator, else a new CursorCreator<NullCursor> on every call.
    std::shared_ptr<ICursorCreator> getCursorCreator() const override;
    unsigned int registerCapturer(std::shared_ptr<CapturerMetaData> capturer) override;
    unsigned int registerEncoder(std::shared_ptr<EncoderMetaData> encoder) override;
    unsigned int registerDecoder(std::shared_ptr<DecoderMetaData> decoder) override;
    unsigned int registerImageProcessor(std::shared_ptr<ImageProcessorMetaData> processor) override;
    void removeCapturer(unsigned int id) override;
    void removeEncoder(unsigned int id) override;
    void removeDecoder(unsigned int id) override;
    void removeImageProcessor(unsigned int id) override;
    ISystemInterface* getSystemInterface() const override;
    void registerCursorCreator(std::shared_ptr<ICursorCreator> creator) override;

    // Empties every map, the codecs included, and forgets the registered cursor creator; the next
    // registration of each kind gets id 0.
    void clear();
    // Register the built-ins of one kind (no capturer is built in).
    void registerCapturers();
    void registerDecoders();
    void registerEncoders();
    void registerImageProcessors();
    // Files each codec under its key unless the key is filed already: the first stays.
    void updateCodecs(const std::vector<CodecInformation>& codecs);

private:
    ISystemInterface* m_system;
    BuiltInComponents m_builtIns;
    CapturerMap m_capturers;
    DecoderMap m_decoders;
    EncoderMap m_encoders;
    MediaCreatorMap m_media;
    ImageProcessorMap m_imageProcessors;
    CodecMap m_codecs;
    std::shared_ptr<ICursorCreator> m_cursorCreator;
};
