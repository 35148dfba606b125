#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The ordered chain of image processors one capturer's frames pass through before they are
// encoded. The stack decides which roles the stream needs and lets a chain builder choose and
// create processors covering them; a new configuration needing the same roles keeps the
// processors and reconfigures them in chain order, one needing other roles replaces them all.
//
// What the stream asks of the stack comes as a Request, which the encode pipeline fills from its
// stream configuration and encoders. No lock: the pipeline calls process on its screen thread and
// the rest while that thread is stopped. Exceptions of the builder and of the processors pass out;
// a failed rebuild leaves an empty chain and keeps the previous source and roles.
class ImageProcessorStack {
public:
    struct Request {
        // The stream resolution the receiver wants (the experience's third limit pair's second
        // value); SR_Source needs no resize.
        StreamResolution resolution = StreamResolution::SR_Source;
        // The experience's orientation flag: rotate a rotated source upright.
        bool orientation = false;
        // Some encoder of the pipeline wants frames with change tracking.
        bool changeTracking = false;
        std::uint32_t processingMode = 0;
        std::shared_ptr<Utilities::Statistics> statistics;
        std::shared_ptr<Utilities::IProperties> properties;
    };
    // Creates processors covering the roles, in chain order, each from the configuration and its
    // predecessor's output (the first from the source); an empty role set gives an empty chain.
    using ChainBuilder =
        std::function<std::vector<ImageProcessorPtr>(ImageProcessorConfig, ImageProcessorRoles, IPSourceInfo)>;
    // Whether a registered processor qualifies for the configuration (its roles and input format).
    using ProcessorQuery = std::function<bool(const ImageProcessorConfig&)>;

    // The query defaults to the component registry's image-processor list.
    ImageProcessorStack(const IPSourceInfo& source, const Request& request, ChainBuilder builder,
                        ProcessorQuery query = {});
    virtual ~ImageProcessorStack() = default;

    // Runs the frame through the chain; with no processors a copy of the handle.
    virtual VideoPoolCheckout process(const VideoPoolCheckout& frame, unsigned long long frameId, UpdateMode mode);
    virtual bool hasProcessors() const;
    // Some processor's configuration lists the role.
    virtual bool isRoleHandled(ImageProcessorRole role) const;
    virtual void updateConfiguration(const IPSourceInfo& source, const Request& request);

    // The source's description with no processors, else the last processor's.
    FrameInfo getOutputInfo();
    // "None", or the processors' names joined by ",".
    std::string getActiveString() const;
    IHardwareDevicePtr getOutputHardwareDevice() const;

    ImageProcessorConfig buildConfig(const Request& request, const IPSourceInfo& source) const;
    ImageProcessorRoles calculateNeededRoles(const IPSourceInfo& source, const Request& request,
                                             const ImageProcessorConfig& config) const;

private:
    IPSourceInfo m_source;
    std::vector<ImageProcessorPtr> m_processors;
    ImageProcessorRoles m_roles;
    ChainBuilder m_builder;
    ProcessorQuery m_query;
};
