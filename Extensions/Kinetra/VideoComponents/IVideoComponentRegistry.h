#pragma once

#include "CodecInformation.h"
#include "VideoComponentsFwd.h"

#include <cstdint>
#include <map>
#include <memory>

class ISystemInterface;

// The catalogue of every video component the library can build: capturers, decoders, encoders,
// image processors and media creators, each kind numbered separately (one number may name a
// decoder and an encoder at once), the codecs that registered decoders and encoders state, filed
// under their codec keys, and the creator of the capture side's cursor (a plug-in's, else the
// built-in one). Plug-ins receive it to
// register their components; the queries and the factory read it. The slot order is part of the
// plug-in contract.
//
// Threads: filled while the component system initialises, under that system's mutex; afterwards
// only read, from any thread. It has no lock of its own.
class IVideoComponentRegistry {
public:
    using CapturerMap = std::map<unsigned int, std::shared_ptr<CapturerMetaData>>;
    using DecoderMap = std::map<unsigned int, std::shared_ptr<DecoderMetaData>>;
    using EncoderMap = std::map<unsigned int, std::shared_ptr<EncoderMetaData>>;
    using MediaCreatorMap = std::map<unsigned int, std::shared_ptr<IMediaCreator>>;
    using ImageProcessorMap = std::map<unsigned int, std::shared_ptr<ImageProcessorMetaData>>;
    using CodecMap = std::map<std::uint64_t, CodecInformation>;

    virtual ~IVideoComponentRegistry() = default;
    virtual const CapturerMap& getRegisteredCapturers() const = 0;
    virtual const DecoderMap& getRegisteredDecoders() const = 0;
    virtual const EncoderMap& getRegisteredEncoders() const = 0;
    virtual const MediaCreatorMap& getRegisteredMedia() const = 0;
    virtual const ImageProcessorMap& getRegisteredImageProcessors() const = 0;
    virtual const CodecMap& getRegisteredCodecs() const = 0;
    virtual std::shared_ptr<ICursorCreator> getCursorCreator() const = 0;
    // Each answers the new component's id, which names it for as long as it stays registered;
    // an empty pointer throws Utilities::Exception and consumes no id.
    virtual unsigned int registerCapturer(std::shared_ptr<CapturerMetaData> capturer) = 0;
    virtual unsigned int registerEncoder(std::shared_ptr<EncoderMetaData> encoder) = 0;
    virtual unsigned int registerDecoder(std::shared_ptr<DecoderMetaData> decoder) = 0;
    virtual unsigned int registerImageProcessor(std::shared_ptr<ImageProcessorMetaData> processor) = 0;
    // An id the kind lacks changes nothing; the codecs a decoder or encoder brought stay filed.
    virtual void removeCapturer(unsigned int id) = 0;
    virtual void removeEncoder(unsigned int id) = 0;
    virtual void removeDecoder(unsigned int id) = 0;
    virtual void removeImageProcessor(unsigned int id) = 0;
    // The host's system interface, not owned; null when the registry was made without one.
    virtual ISystemInterface* getSystemInterface() const = 0;
    // The platform's cursor from now on: a capturer plug-in that reads a platform's screen brings
    // the creator of that platform's cursor, which getCursorCreator then answers in place of the
    // built-in one. A later creator replaces an earlier one; an empty pointer throws
    // Utilities::Exception. Last: older plug-ins know the slots above only.
    virtual void registerCursorCreator(std::shared_ptr<ICursorCreator> creator) = 0;
};
