#include "ImageProcessorStack.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"

ImageProcessorStack::ImageProcessorStack(const IPSourceInfo& source, const Request& request, ChainBuilder builder,
                                         ProcessorQuery query)
    : m_source{FrameInfo(MediaInfo(PixelLayout::Unknown, ComponentBits::Unknown, MediaId::Unknown)), nullptr},
      m_builder(std::move(builder)), m_query(std::move(query))
{
    if (!m_query) {
        m_query = [](const ImageProcessorConfig& config) {
            return !VideoComponents::createInfo()->getImageProcessorList(config).empty();
        };
    }
    updateConfiguration(source, request);
}

VideoPoolCheckout ImageProcessorStack::process(const VideoPoolCheckout& frame, unsigned long long frameId,
                                               UpdateMode mode)
{
    VideoPoolCheckout result = frame;
    for (const ImageProcessorPtr& processor : m_processors)
        result = processor->run(result, frameId, mode);
    return result;
}

bool ImageProcessorStack::hasProcessors() const
{
    return !m_processors.empty();
}

bool ImageProcessorStack::isRoleHandled(ImageProcessorRole role) const
{
    for (const ImageProcessorPtr& processor : m_processors) {
        if (processor->getConfig().roles.contains(role))
            return true;
    }
    return false;
}

void ImageProcessorStack::updateConfiguration(const IPSourceInfo& source, const Request& request)
{
    const ImageProcessorConfig config = buildConfig(request, source);
    const ImageProcessorRoles needed = calculateNeededRoles(source, request, config);
    // An empty chain is rebuilt even for the same roles: after a failed rebuild it would stay empty
    // for good, and an empty chain's output is the new source.
    if (needed.values() == m_roles.values() && !m_processors.empty()) {
        IPSourceInfo next = source;
        for (const ImageProcessorPtr& processor : m_processors)
            next = processor->updateConfiguration(next);
        return;
    }
    m_processors.clear();
    m_processors = m_builder(config, needed, source);
    m_source = source;
    m_roles = needed;
}

FrameInfo ImageProcessorStack::getOutputInfo()
{
    return m_processors.empty() ? m_source.frameInfo : m_processors.back()->getFrameInfo();
}

std::string ImageProcessorStack::getActiveString() const
{
    if (m_processors.empty())
        return "None";
    std::string names;
    for (const ImageProcessorPtr& processor : m_processors)
        names += (names.empty() ? "" : ",") + processor->name();
    return names;
}

IHardwareDevicePtr ImageProcessorStack::getOutputHardwareDevice() const
{
    return m_processors.empty() ? m_source.hardwareDevice : m_processors.back()->getHardwareDevice();
}

ImageProcessorConfig ImageProcessorStack::buildConfig(const Request& request, const IPSourceInfo& source) const
{
    ImageProcessorConfig config;
    config.resolution = request.resolution;
    config.aspectRatio = StreamAspectRatio::SA_Source;
    config.blockSize = 16;
    config.inputFormat = source.frameInfo;
    config.processingMode = request.processingMode;
    config.statistics = request.statistics;
    config.properties = request.properties;
    return config;
}

ImageProcessorRoles ImageProcessorStack::calculateNeededRoles(const IPSourceInfo& source, const Request& request,
                                                              const ImageProcessorConfig& config) const
{
    ImageProcessorRoles roles;
    if (request.resolution != StreamResolution::SR_Source)
        roles = roles | ImageProcessorRole::Resize;
    if (request.orientation && source.frameInfo.orientation() != FrameOrientation::Default)
        roles = roles | ImageProcessorRole::Rotate;
    ImageProcessorConfig modify = config;
    modify.roles = ImageProcessorRoles{ImageProcessorRole::Modify};
    if (m_query(modify))
        roles = roles | ImageProcessorRole::Modify;
    if (request.changeTracking)
        roles = roles | ImageProcessorRole::Differ;
    return roles;
}
