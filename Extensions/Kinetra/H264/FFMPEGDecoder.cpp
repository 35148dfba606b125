/*
 * Turns H.264 units into BGRA pool frames through an FFmpeg parser, codec and scaler that are set
 * up as one group and released as one. A unit goes through decode, sendAndReceive, receivePictures
 * and convertPicture, and the frame converted last is what the caller gets. An empty m_context is
 * the shared sign that the group is gone: checkAndThrow leaves that state behind, receivePictures
 * stops on it and decode answers it with a new initialize. Restart counters live outside the
 * group, so they carry over from one setup to the next.
 */
#include "FFMPEGDecoder.h"

#include "DecoderPicturePools.h"
#include "FFMPEGDecoderMetaData.h"
#include "H264QueueExaminer.h"

#include "Properties/IProperties.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/IChangeTracker.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <chrono>
#include <sstream>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

// These properties are read again at each initialize, so a changed value takes effect at the next
// restart and not before.
const char* const kFlagsKey = "Video.Decoders.FFMPEG.RescalingAlgorithmFlags";
const char* const kHwKey = "Video.Decoders.FFMPEG.UseHwAcceleration";
const char* const kLogLevelKey = "Video.Decoders.FFMPEG.LogLevel";
// The timeout text in convertPicture spells out 250 ms, so the two have to be changed together.
constexpr std::chrono::milliseconds kPoolWait(250);

// A line with the level word and the text, without the method name.
void plainLine(Utilities::Log::Level level, const std::string& text)
{
    if (g_logger.isEnabled(level))
        g_logger.logMessage(std::string(Utilities::Log::levelWord(level)) + text + "\n");
}

std::shared_ptr<Utilities::IDataTracker> tracker(const std::unique_ptr<Utilities::ExecutionDataTrackerHelper>& set,
                                                 unsigned long index)
{
    return (*set)[index];
}

} // namespace

const std::string FFMPEGDecoder::s_statisticsBaseName =
    Utilities::StatisticsAccessor::makePath({"Decoders", "FFMPEGDecoder"});

// While this constructor runs, virtual calls reach this class's own versions, not a derived one's.
// A variant that overrides initializeFramePool or enableHardwareSupport therefore passes false and
// calls initialize from its own constructor.
FFMPEGDecoder::FFMPEGDecoder(DecoderConfig config, std::shared_ptr<FFMPEGInterface> api, bool initializeNow)
    : m_config(std::move(config)), m_api(std::move(api)),
      m_trackers(std::make_unique<Utilities::ExecutionDataTrackerHelper>())
{
    if (initializeNow)
        initialize();
}

FFMPEGDecoder::~FFMPEGDecoder()
{
    // Derived parts are already destroyed here, so cleanup reaches the empty
    // releaseHardwareContext of this class; a variant has to let go of its hardware context in its
    // own destructor.
    cleanup();
}

// Names are compared exactly and without trimming, and unknown ones are skipped.
// "SWS_BICUBIC,SWS_AREA" gives both flags, while "SWS_BICUBIC, SWS_AREA" gives only SWS_BICUBIC,
// because the second name starts with a space.
std::uint32_t FFMPEGDecoder::parseScalerFlags(const std::string& names)
{
    static const std::pair<const char*, std::uint32_t> kFlags[] = {{"SWS_FAST_BILINEAR", SWS_FAST_BILINEAR},
                                                                   {"SWS_BILINEAR", SWS_BILINEAR},
                                                                   {"SWS_BICUBIC", SWS_BICUBIC},
                                                                   {"SWS_X", SWS_X},
                                                                   {"SWS_POINT", SWS_POINT},
                                                                   {"SWS_AREA", SWS_AREA},
                                                                   {"SWS_BICUBLIN", SWS_BICUBLIN},
                                                                   {"SWS_GAUSS", SWS_GAUSS},
                                                                   {"SWS_SINC", SWS_SINC},
                                                                   {"SWS_LANCZOS", SWS_LANCZOS},
                                                                   {"SWS_SPLINE", SWS_SPLINE}};
    std::uint32_t flags = 0;
    std::istringstream list(names);
    std::string name;
    while (std::getline(list, name, ',')) {
        for (const auto& flag : kFlags) {
            if (name == flag.first)
                flags |= flag.second;
        }
    }
    // Zero means that no name matched; the fallback keeps the scaler from being asked for without
    // any algorithm.
    return flags == 0 ? static_cast<std::uint32_t>(SWS_BILINEAR) : flags;
}

// The comparison is case-sensitive: "debug" is found, "Debug" ends as AV_LOG_QUIET. A missing
// property is a different case, since initialize then passes "panic".
int FFMPEGDecoder::parseLogLevel(const std::string& name)
{
    static const std::pair<const char*, int> kLevels[] = {
        {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
        {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
        {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},     {"trace", AV_LOG_TRACE}};
    for (const auto& level : kLevels) {
        if (name == level.first)
            return level.second;
    }
    return AV_LOG_QUIET;
}

AVPixelFormat FFMPEGDecoder::get_hw_format(AVCodecContext* context, const AVPixelFormat* offered)
{
    const auto* wanted = static_cast<const AVPixelFormat*>(context->opaque);
    // FFmpeg ends the list with AV_PIX_FMT_NONE. The test of wanted comes first, so a context
    // without an opaque pointer falls straight through to the refusal below.
    for (const AVPixelFormat* format = offered; wanted && *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == *wanted)
            return *format;
    }
    // Refusing, instead of picking a software format from the list, makes decoding fail visibly
    // rather than go on in a format the hardware path did not ask for.
    return AV_PIX_FMT_NONE;
}

// Reads the same opaque slot that get_hw_format takes for a pixel format, so one context can serve
// only one of the two callbacks; initialize installs this one in software mode only.
int FFMPEGDecoder::getPictureBuffer(AVCodecContext* context, AVFrame* frame, int)
{
    return static_cast<DecoderPicturePools*>(context->opaque)->get(context, frame);
}

std::string FFMPEGDecoder::property(const std::string& key, const std::string& fallback) const
{
    // The fallback stands in for a missing property object or key only; a key that exists gives
    // its text as it is, even when that text makes no sense to the caller.
    if (!m_config.properties || !m_config.properties->doesPropertyExist(key))
        return fallback;
    return m_config.properties->getPropertyValue(key);
}

bool FFMPEGDecoder::booleanProperty(const std::string& key, bool fallback) const
{
    // The fallback travels as text through the same comparison. A property that is present with
    // another word, such as "yes", counts as false even when the fallback is true.
    const std::string value = property(key, fallback ? "1" : "0");
    return value == "1" || value == "true" || value == "True" || value == "TRUE";
}

// The condition names the failure, not the expectation as in an assert. Since the codec objects
// are released before the throw, a caller that catches the exception must not touch m_context,
// m_picture or m_packet without checking.
void FFMPEGDecoder::checkAndThrow(bool condition, const std::string& text)
{
    if (!condition)
        return;
    cleanup();
    throw Utilities::Exception(text);
}

// Can run on a half-built or already released decoder, which the failure paths of initialize rely
// on. m_pool stays, so the format and device getters still answer, and the restart counters stay,
// so their bounds hold across restarts.
void FFMPEGDecoder::cleanup()
{
    m_softwarePicture.reset();
    m_picture.reset();
    m_parser.reset();
    m_context.reset();
    // Only once the context is gone: it asks for buffers until then.
    m_picturePools.reset();
    m_scaler.reset();
    m_packet.reset();
    // Goes with the scaler that was just freed, so that no remembered format outlives it.
    m_scalerFormat = AV_PIX_FMT_NONE;
    releaseHardwareContext();
}

void FFMPEGDecoder::initialize()
{
    const FFMPEGDecoderMetaData metadata;
    metadata.validateConfig(m_config);
    if (!m_api)
        m_api = std::make_shared<FFMPEGInterface>();
    const std::vector<MediaInfo> matches = metadata.matchFormats(m_config.outputFormats);
    if (matches.empty())
        throw Utilities::Exception("FFMPEGDecoder::initialize - No matching formats to create decoder");

    // Has to come before the frame pool and the codec, which are both set up for the configured
    // size.
    checkPictureSize();
    m_scalerFlags = parseScalerFlags(property(kFlagsKey, "SWS_BILINEAR"));
    const bool useHardware = booleanProperty(kHwKey, true);
    const int logLevel = parseLogLevel(property(kLogLevelKey, "panic"));

    m_pool = initializeFramePool(matches.front());
    // Storing the device in the configuration makes a restart build its new pool on the same
    // device instead of creating another one.
    m_config.hardwareDevice = m_pool->getHardwareDevice();
    m_bytesPerLine = static_cast<std::uint32_t>(m_pool->getFrameInfo().getBytesPerLine());
    // The level is global to libavutil, so it applies to every FFmpeg user in the process, not
    // just to this decoder.
    av_log_set_level(logLevel);

    // The owners below are handed this raw pointer. m_api is declared before them and is not
    // replaced once set, so the interface outlives every owner that refers to it.
    FFMPEGInterface* api = m_api.get();
    m_codec = api->avcodec_find_decoder(AV_CODEC_ID_H264);
    checkAndThrow(m_codec == nullptr, "Can't find codec");
    m_context = FFMPEGOwners::Context(api->avcodec_alloc_context3(m_codec), {api});
    checkAndThrow(!m_context, "Couldn't allocate codec context");

    // Decided anew at each setup: once restartDecoder has set m_softwareForced, the hardware
    // attempt is skipped and the decoder comes up in software mode.
    m_hardwareMode = false;
    if (useHardware && !m_softwareForced && !isUnusualResolution())
        m_hardwareMode = enableHardwareSupport(m_context.get());
    plainLine(Utilities::Log::INFO,
              m_hardwareMode ? "AVC Decoder created in hardware mode" : "AVC Decoder created in software mode");

    // A later SPS of the same stream may declare any size; FFmpeg refuses pictures past the bound
    // before it allocates them.
    m_context->max_pixels = kMaxPicturePixels;
    // What the pictures really hold is held to the owner's account as they are allocated, however
    // the decoder read the sets that sized them. A hardware decoder's pictures are the device's.
    if (m_config.pictures && !m_hardwareMode) {
        m_picturePools = std::make_unique<DecoderPicturePools>(m_config.pictures);
        m_context->opaque = m_picturePools.get();
        m_context->get_buffer2 = &FFMPEGDecoder::getPictureBuffer;
    }
    // The pixel bound, the buffer callback and any hardware setup must be on the context before it
    // is opened. From here on, each failure releases what was made so far, which leaves m_context
    // empty for decode to notice.
    checkAndThrow(api->avcodec_open2(m_context.get(), m_codec, nullptr) != 0, "Could not open codec");
    m_parser = FFMPEGOwners::Parser(api->av_parser_init(AV_CODEC_ID_H264), {api});
    checkAndThrow(!m_parser, "Couldn't init parser");
    m_picture = FFMPEGOwners::Frame(api->av_frame_alloc(), {api});
    checkAndThrow(!m_picture, "Couldn't allocate frame");
    m_softwarePicture = FFMPEGOwners::Frame(api->av_frame_alloc(), {api});
    checkAndThrow(!m_softwarePicture, "could not allocate sw frame");
    m_packet = FFMPEGOwners::Packet(api->av_packet_alloc(), {api});
    checkAndThrow(!m_packet, "Couldn't allocate packet");
}

void FFMPEGDecoder::checkPictureSize() const
{
    // The product is formed in 64 bits: 65536x65536 gives 4294967296 and is refused, where a
    // 32-bit product would wrap to 0 and pass. The limit is an area of 33177600 pixels, so
    // 4320x7680 is accepted as well as 7680x4320.
    const std::uint64_t width = m_config.size.width, height = m_config.size.height;
    if (width != 0 && height != 0 && width * height <= kMaxPicturePixels)
        return;
    const std::string reason = "FFMPEGDecoder::initialize - picture of " + std::to_string(width) + "x" +
                               std::to_string(height) + " is empty or exceeds the limit of " +
                               std::to_string(kMaxPicturePixels) + " pixels";
    LOG_WARN(reason << "; no decoder is made for it");
    throw Utilities::Exception(reason);
}

std::shared_ptr<DecoderFramePool> FFMPEGDecoder::initializeFramePool(MediaInfo info)
{
    return makePool(std::move(info), MediaId::RawMedia,
                    m_config.hardwareDevice ? m_config.hardwareDevice : std::make_shared<RawHardwareDevice>());
}

// Only fields left at Any are filled in; what the matched format already fixes is kept. The BGRA
// default agrees with the AV_PIX_FMT_BGRA that initializeSwContext always scales to.
std::shared_ptr<DecoderFramePool> FFMPEGDecoder::makePool(MediaInfo info, MediaId anyMedia, IHardwareDevicePtr device)
{
    if (info.mediaId() == MediaId::Any)
        info.setMediaId(anyMedia);
    if (info.componentBits() == ComponentBits::Any)
        info.setComponentBits(ComponentBits::Bits_8);
    if (info.pixelLayout() == PixelLayout::Any)
        info.setPixelLayout(PixelLayout::BGRA);
    FrameInfo frameInfo(info);
    // Frames take the configured size, not that of the decoded pictures; the scaler bridges the
    // difference when the stream changes its size.
    const FrameInfo::Size size{m_config.size.width, m_config.size.height};
    frameInfo.setSize(size, size);
    frameInfo.setOrientation(m_config.source.orientation);
    auto pool = std::make_shared<DecoderFramePool>(
        frameInfo, std::move(device), FFMPEGDecoder::kPoolFrames, [](const IVideoFramePtr& frame) {
            // Each frame gets a tracker of its own, sized from the frame itself; convertPicture
            // later marks it dirty as a whole.
            frame->setChangeTracker(std::make_shared<BlockmapChangeTracker>(static_cast<int>(frame->getWidth()),
                                                                            static_cast<int>(frame->getHeight()),
                                                                            frame->getOrientation(), Resolution128));
        });
    pool->allowSwaps(false);
    return pool;
}

VideoPoolCheckout FFMPEGDecoder::decode(DecoderData unit, DecodeMode mode)
{
    // A skipped unit reaches neither the parser nor the codec, so later pictures that refer to it
    // lack their reference. DecodeOnly is the mode that keeps the codec's state current without
    // producing frames.
    if (mode == DecodeMode::Skip)
        return {};
    // A failed restart left no codec; the next unit sets the decoder up again.
    if (!m_context)
        initialize();
    if (unit.data.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        throw Utilities::Exception("FFMPEGDecoder::decode - unit of " + std::to_string(unit.data.size()) +
                                   " bytes exceeds the parser's limit of 2 GiB");
    // Taken before the padding is added, so the parser is never told that the zeros are data. The
    // resize may move the buffer, which is why position is read only after it.
    const int length = static_cast<int>(unit.data.size());
    // FFmpeg's parser may read a little beyond the data; the tail of zeros keeps that in the unit.
    unit.data.resize(unit.data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    tracker(m_trackers, 0)->startTimer();

    VideoPoolCheckout result;
    const std::uint8_t* position = unit.data.data();
    int remaining = length;
    // For a unit of 1000 bytes the first call may take all 1000 and return no packet; remaining is
    // then 0 and the flush brings the packet out in the same pass. An empty unit skips the loop
    // and returns an empty checkout.
    while (remaining > 0) {
        const int used = m_api->av_parser_parse2(m_parser.get(), m_context.get(), &m_packet->data, &m_packet->size,
                                                 position, remaining, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        checkAndThrow(used < 0, "Error parsing data");
        position += used;
        remaining -= used;
        if (m_packet->size == 0 && remaining == 0) {
            // The parser holds the unit's last picture until it sees the next one; flushing here
            // makes it come out with this unit.
            const int flushed =
                m_api->av_parser_parse2(m_parser.get(), m_context.get(), &m_packet->data, &m_packet->size, position, 0,
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            checkAndThrow(flushed < 0, "Error parsing data");
        }
        if (m_packet->size == 0)
            continue;
        // The packet only points at memory of the parser or the unit, so it has to be sent before
        // the next parse call replaces it.
        if (!sendAndReceive(mode, result))
            break;
    }
    tracker(m_trackers, 0)->markTime();
    return result;
}

bool FFMPEGDecoder::sendAndReceive(DecodeMode mode, VideoPoolCheckout& result)
{
    const int status = m_api->avcodec_send_packet(m_context.get(), m_packet.get());
    // Releases the codec without counting a restart; the next unit sets it up again through
    // decode.
    if (status == AVERROR(EINVAL))
        checkAndThrow(true, "invalid packet!");
    if (status == AVERROR_INPUT_CHANGED)
        requireFullFrame("IDR Frame Needed: Input Changed", false);
    if (status == AVERROR_UNKNOWN)
        requireFullFrame("IDR Frame Needed: Unknown Error", true);
    if (status == AVERROR_INVALIDDATA)
        requireFullFrame("IDR Frame Needed: Invalid data", true);
    if (status == AVERROR_EOF)
        return false;
    if (status == AVERROR(EAGAIN)) {
        m_api->av_packet_unref(m_packet.get());
        return true;
    }
    // Remaining errors keep the codec as it is and only ask for a full frame. AVERROR(ENOMEM), the
    // answer for a picture the account refuses, ends here, so a refused picture uses up no
    // restart.
    if (status != 0)
        requireFullFrame("IDR Frame Needed: Error " + std::to_string(status), false);
    receivePictures(mode, result);
    m_api->av_packet_unref(m_packet.get());
    return true;
}

void FFMPEGDecoder::requireFullFrame(const std::string& text, bool restart)
{
    // The result is ignored because the caller needs a full frame either way. If the restart
    // itself fails, its Utilities::Exception leaves from here in place of
    // RequireFullFrameException.
    if (restart)
        restartDecoder();
    LOG_DEBUG(text);
    throw RequireFullFrameException(text);
}

void FFMPEGDecoder::receivePictures(DecodeMode mode, VideoPoolCheckout& result)
{
    // Drains the codec after each packet, since one packet can release several pictures or none;
    // any nonzero status ends the loop.
    while (m_api->avcodec_receive_frame(m_context.get(), m_picture.get()) == 0) {
        // A decoded picture proves that the codec works, whether or not its conversion succeeds,
        // so the count of fruitless restarts begins again.
        m_softwareRestarts = 0;
        if (mode == DecodeMode::DecodeOnly)
            continue;
        try {
            convertPicture(result);
        } catch (const std::exception&) {
            // A conversion that failed through checkAndThrow released the codec objects: the unit
            // cannot go on, and its error ends the call.
            if (!m_context)
                throw;
            // With the codec still in place only this picture's output is lost; it remains
            // available as a reference for the pictures that follow.
            LOG_WARN("Unable to transfer decoded frame because the pool state was invalid");
        }
    }
}

void FFMPEGDecoder::convertPicture(VideoPoolCheckout& result)
{
    // Blocks the decode thread until a frame is free or the wait runs out, so frames held too long
    // elsewhere cost pictures here.
    VideoPoolCheckout checkout = m_pool->checkout(kPoolWait);
    if (!checkout)
        throw Utilities::Exception("FFMPEGDecoder::decode - no free pool frame within 250 ms");
    const IVideoFramePtr frame = checkout.getFrame();
    tracker(m_trackers, 1)->startTimer();
    // A hardware picture that hardwareConvert declines is not lost: softwareConvert copies it to
    // system memory and scales it there.
    if (!m_hardwareMode || !hardwareConvert(m_picture.get(), frame))
        softwareConvert(frame);
    tracker(m_trackers, 1)->markTime();
    // Decoded pictures come without information on what changed, so the whole frame counts as
    // changed.
    if (const IChangeTrackerPtr& changes = frame->changeTracker())
        changes->markAllDirty();
    // Assigned only after a complete conversion, so a failure leaves the unit's earlier picture in
    // result. When a unit holds several pictures, the last one converted replaces the others.
    result = std::move(checkout);
}

bool FFMPEGDecoder::restartDecoder()
{
    if (m_hardwareMode && !m_softwareForced) {
        // Restarts 1 to 3 try hardware again; the fourth sets m_softwareForced, and the initialize
        // below then builds a software decoder. The count is not reset by decoded pictures.
        if (++m_hardwareRestarts > kMaxHardwareRestarts) {
            m_softwareForced = true;
            LOG_DEBUG("Too many retries for hw decoding, forcing software decoding.");
        }
    } else if (!m_hardwareMode) {
        // Restarts 1 to 8 go ahead. The ninth request finds the count at 8, warns and moves it
        // past the bound, so further requests are turned down without repeating the warning until
        // a picture decodes.
        if (m_softwareRestarts >= kMaxSoftwareRestarts) {
            if (m_softwareRestarts++ == kMaxSoftwareRestarts)
                LOG_WARN("Decoder restarted " << kMaxSoftwareRestarts
                                              << " times without a picture; it waits for a full frame instead");
            return false;
        }
        ++m_softwareRestarts;
        LOG_INFO("Software decoder restart " << m_softwareRestarts << " of at most " << kMaxSoftwareRestarts
                                             << " in a row");
    }
    plainLine(Utilities::Log::DEBUG, "FFMPEG decoder restarting");
    cleanup();
    initialize();
    return true;
}

bool FFMPEGDecoder::softwareConvert(const std::shared_ptr<IVideoFrame>& frame)
{
    AVFrame* source = m_picture.get();
    if (m_hardwareMode) {
        checkAndThrow(av_hwframe_transfer_data(m_softwarePicture.get(), m_picture.get(), 0) < 0,
                      "Could not transfer frame");
        source = m_softwarePicture.get();
    }
    // A new SPS can change the picture's size or format; a scaler made for the old one would read
    // outside the new planes.
    if (!m_scaler || source->width != m_scalerWidth || source->height != m_scalerHeight ||
        source->format != m_scalerFormat)
        initializeSwContext(source->width, source->height, static_cast<AVPixelFormat>(source->format));
    VideoFrameAccessor access(frame.get(), MapMode::Write, true);
    FrameData& target = access.writable();
    // A device may pad its lines beyond the description's; its mapped stride is the one to write.
    const unsigned long stride = target.bytesPerLine() != 0 ? target.bytesPerLine() : m_bytesPerLine;
    // BGRA is packed into a single plane, but libswscale takes arrays of four, so the unused
    // entries are null and zero.
    std::uint8_t* const planes[4] = {target.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    m_api->sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, planes, strides);
    return true;
}

void FFMPEGDecoder::initializeSwContext(int width, int height, AVPixelFormat format)
{
    // The target is the pool's fixed frame size. With frames of 1920x1080, a stream that switches
    // to 1280x720 gets a scaler that enlarges its pictures to 1920x1080.
    const FrameInfo& target = m_pool->getFrameInfo();
    m_scaler = FFMPEGOwners::Scaler(m_api->sws_getContext(width, height, format, static_cast<int>(target.width()),
                                                          static_cast<int>(target.height()), AV_PIX_FMT_BGRA,
                                                          static_cast<int>(m_scalerFlags), nullptr, nullptr, nullptr),
                                    {m_api.get()});
    checkAndThrow(!m_scaler, "Could not get sws context");
    // Recorded only once the scaler exists, so these values describe a scaler that was really
    // made.
    m_scalerWidth = width;
    m_scalerHeight = height;
    m_scalerFormat = format;
}

std::shared_ptr<const IHardwareDevice> FFMPEGDecoder::getHardwareDevice()
{
    // There is no pool until the first initialize gets that far; afterwards one is kept even while
    // the codec objects are released.
    return m_pool ? m_pool->getHardwareDevice() : nullptr;
}

MediaInfo FFMPEGDecoder::outputFormat()
{
    return m_pool ? static_cast<MediaInfo>(m_pool->getFrameInfo()) : MediaInfo();
}

FrameInfo FFMPEGDecoder::frameInfo()
{
    return m_pool ? m_pool->getFrameInfo() : FrameInfo();
}

void FFMPEGDecoder::setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root)
{
    auto trackers = std::make_unique<Utilities::ExecutionDataTrackerHelper>(
        Utilities::StatisticsAccessor::makePath({s_statisticsBaseName, m_config.codec.name}), std::move(root));
    // decode times itself with index 0 and convertPicture with index 1, so the order of these two
    // additions matters.
    trackers->addExecutionTracker("Decode", std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0),
                                  nullptr);
    trackers->addExecutionTracker("FrameConversion",
                                  std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0), nullptr);
    m_trackers = std::move(trackers);
}

QueueExaminer FFMPEGDecoder::getQueueExaminer() const
{
    // An exact comparison: a codec named "h264" would get the examiner that only counts.
    if (m_config.codec.name == "H264")
        return &H264QueueExaminer::examineQueue;
    return &H264QueueExaminer::countOnly;
}
