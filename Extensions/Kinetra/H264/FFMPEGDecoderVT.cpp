/*
 * Adds VideoToolbox decoding to the base decoder by overriding its set-up, conversion and release
 * steps. Set-up finds the hardware pixel format and creates a device that the codec context also
 * references. Conversion then compares each picture's format with the one found, and answers false
 * for a picture it cannot hand over as a pixel buffer.
 */
#include "FFMPEGDecoderVT.h"

#include "platform/AppServices/AppServices.h"
#include "platform/VideoToolbox/HardwareDecoding.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"
#include "video/Frames/CVFrame.h"
#include "video/Frames/CVHardwareDevice.h"

FFMPEGDecoderVT::FFMPEGDecoderVT(DecoderConfig config, std::shared_ptr<FFMPEGInterface> api)
    : FFMPEGDecoder(std::move(config), std::move(api), false)
{
    // Run here, not in the base, so that set-up reaches this class's overrides.
    initialize();
}

// Clean-up has to start here: once this destructor is done, virtual calls no longer reach
// releaseHardwareContext below.
FFMPEGDecoderVT::~FFMPEGDecoderVT()
{
    // The codec context holds its own device reference; it goes with the base's release.
    cleanup();
}

bool FFMPEGDecoderVT::isUnusualResolution()
{
    const std::uint32_t width = config().size.width;
    // A width of 1920 is 120 times 16 and passes, while 1366 leaves 6 and goes to software. The
    // height plays no part.
    if (width % 16 == 0)
        return false;
    if (g_logger.isEnabled(Utilities::Log::INFO))
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::INFO)) +
                            "Resolution with unusual width found: " + std::to_string(width) +
                            ". Switching to software decoder.\n");
    return true;
}

std::shared_ptr<DecoderFramePool> FFMPEGDecoderVT::initializeFramePool(MediaInfo info)
{
    return makePool(std::move(info), MediaId::CVMedia, std::make_shared<CVHardwareDevice>());
}

bool FFMPEGDecoderVT::enableHardwareSupport(AVCodecContext* context)
{
    if (!booleanProperty("Video.Decoders.FFMPEG.AllowHwAccelerationInEmulation", true) && Utilities::isEmulated())
        return false;
    if (!Platform::VideoToolbox::hardwareDecodingAvailable())
        return false;
    const AVHWDeviceType type = api().av_hwdevice_find_type_by_name(Platform::VideoToolbox::hardwareDeviceTypeName());
    if (type == AV_HWDEVICE_TYPE_NONE)
        return false;
    for (int i = 0;; ++i) {
        // FFmpeg returns null past the last configuration, so the loop ends in a match or in the
        // throw below.
        const AVCodecHWConfig* hardware = api().avcodec_get_hw_config(codec(), i);
        checkAndThrow(hardware == nullptr, "Decoder does not support device type.");
        if ((hardware->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && hardware->device_type == type) {
            m_hardwareFormat = hardware->pix_fmt;
            break;
        }
    }
    // The callback receives the context, not this object, so the format travels as a pointer to
    // the member. The decoder must stay in place while the context lives.
    context->opaque = &m_hardwareFormat;
    context->get_format = &FFMPEGDecoder::get_hw_format;
    AVBufferRef* device = nullptr;
    const int created = api().av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0);
    // Owned before the result is checked, so a throw below leaves nothing behind.
    m_deviceContext = FFMPEGOwners::Buffer(device, {&api()});
    checkAndThrow(created < 0, "Can't create hw device");
    context->hw_device_ctx = api().av_buffer_ref(m_deviceContext.get());
    checkAndThrow(context->hw_device_ctx == nullptr, "failed to reference to the hw context");
    return true;
}

bool FFMPEGDecoderVT::hardwareConvert(AVFrame* picture, const std::shared_ptr<IVideoFrame>& frame)
{
    // FFmpeg marks an unset frame format with AV_PIX_FMT_NONE too, so equality alone could match
    // before any hardware was set up. The test comes first because data[3] is a pixel buffer only
    // in a VideoToolbox picture.
    if (picture->format != m_hardwareFormat || m_hardwareFormat == AV_PIX_FMT_NONE)
        return false;
    auto* target = dynamic_cast<CVFrame*>(frame.get());
    const Platform::CoreVideo::PixelBufferRef buffer = Platform::VideoToolbox::retainDecodedBuffer(picture->data[3]);
    if (!target || !buffer)
        return false;
    return target->convertFromBaseType(buffer);
}

void FFMPEGDecoderVT::releaseHardwareContext()
{
    m_deviceContext.reset();
}
