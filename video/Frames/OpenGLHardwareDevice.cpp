/*
 * Ties an OpenGL context to its function table and hands both on: a new device derives its own
 * context and loads the table from it, while clones and the frames they serve reuse the same two
 * objects. Device identity therefore rests on the context pointer.
 */
#include "OpenGLHardwareDevice.h"

#include "MacOpenGLContext.h"
#include "OpenGLVideoFrame.h"

#include "utilities/Exception.h"

namespace {

std::shared_ptr<IGLContext> contextFor(const std::shared_ptr<IGLContext>& given)
{
    // Sharing covers objects such as textures and buffers; bindings and pixel-store settings stay
    // separate for each context.
    if (given)
        return given->createSharedContext();
    return std::make_shared<MacOpenGLContext>(0);
}

} // namespace

// The table is loaded from m_context, not from the argument, so m_context must stay declared
// before m_functions.
OpenGLHardwareDevice::OpenGLHardwareDevice(std::shared_ptr<IGLContext> context)
    : m_context(contextFor(context)), m_functions(std::make_shared<OpenGLFunctions>(m_context))
{
}

OpenGLHardwareDevice::OpenGLHardwareDevice(std::shared_ptr<IGLContext> context,
                                           std::shared_ptr<OpenGLFunctions> functions)
    : m_context(std::move(context)), m_functions(std::move(functions))
{
}

bool OpenGLHardwareDevice::isSameDevice(const IHardwareDevicePtr& other) const
{
    // A null pointer or another kind of device casts to null and compares as different.
    const auto device = std::dynamic_pointer_cast<const OpenGLHardwareDevice>(other);
    return device && device->getContext() == m_context;
}

bool OpenGLHardwareDevice::supportsFormat(const MediaInfo& media, bool* supported) const
{
    // Written before the test, so the caller's flag is set on both paths.
    if (supported != nullptr)
        *supported = false;
    const MediaInfo kind(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any);
    if (!kind.optionallyEqual(media))
        return false;
    if (supported != nullptr)
        *supported = true;
    return true;
}

IVideoFramePtr OpenGLHardwareDevice::createFrame(const FrameData& data) const
{
    if (!supportsFormat(data))
        throw Utilities::Exception("OpenGLHardwareDevice::createFrame - Format is not supported");
    return std::make_shared<OpenGLVideoFrame>(data, clone());
}

IHardwareDevicePtr OpenGLHardwareDevice::clone() const
{
    return std::make_shared<OpenGLHardwareDevice>(m_context, m_functions);
}
