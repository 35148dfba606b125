/*
 * Decodes one JPEG-LS update straight into its surface rectangle. decode makes sure a codec object
 * exists and runs decodeStream, which checks the rectangle, the header and the image size in turn
 * before pixels are produced. The codec pulls its input through readImage, which advances a
 * position in a context that lives for one update. The codec object itself is kept from one
 * successful update to the next.
 */
#include "video/decoder/JpegLsDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/decoder/DecodeTarget.h"
#include "video/jpegls/jpegls.h"

#include <algorithm>
#include <cstring>

namespace OrvCodec {

unsigned JpegLsDecoderReadImage(JpegLsImageRead* context, unsigned char* buffer, unsigned capacity)
{
    if (context->position >= context->length)
        return 0;
    // The check above leaves at least one byte, so the difference cannot wrap as unsigned: length
    // 100, position 90 and capacity 64 give 10 bytes, and the next call returns 0.
    const unsigned count = std::min(capacity, static_cast<unsigned>(context->length - context->position));
    std::memcpy(buffer, context->data + context->position, count);
    context->position += static_cast<int32_t>(count);
    return count;
}

void JpegLsDecoderMessageCallback(void*, const char* text)
{
    LOG_DEBUG("JPEG-LS decoder message: " << text);
}

namespace {

unsigned readImage(void* user, unsigned char* buffer, unsigned capacity)
{
    return JpegLsDecoderReadImage(static_cast<JpegLsImageRead*>(user), buffer, capacity);
}

uint32_t word(const unsigned char* bytes)
{
    uint32_t value;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned; the
    // value takes the host's byte order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

JpegLsDecoder::JpegLsDecoder()
{
    createCodec();
}

JpegLsDecoder::~JpegLsDecoder()
{
    JPEGLS_Destroy(m_codec);
}

void JpegLsDecoder::createCodec()
{
    // The old object goes before the new one is made; if creation fails, m_codec stays null, which
    // decode tests for.
    JPEGLS_Destroy(m_codec);
    m_codec = JPEGLS_Create();
    if (m_codec == nullptr) {
        LOG_ERROR("JpegLsDecoder::JpegLsDecoder: failed to create encoder.");
        return;
    }
    JPEGLS_SetMessageCallback(m_codec, JpegLsDecoderMessageCallback, nullptr);
}

bool JpegLsDecoder::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    // An earlier creation may have failed, so each update tries once more before giving up.
    if (m_codec == nullptr)
        createCodec();
    if (m_codec == nullptr)
        return false;
    if (decodeStream(*input, *output))
        return true;
    // The failure may have left a session open (or ended it half-way); a fresh object takes the
    // next update whatever state this one is in.
    createCodec();
    return false;
}

bool JpegLsDecoder::decodeStream(const Imagery::Image& input, const Imagery::Image& output)
{
    const auto target = DecodeTarget::locate(input, output, "JpegLsDecoder::decode");
    if (!target)
        return false;
    // An empty rectangle succeeds before the payload is looked at, so even a malformed one is
    // accepted here.
    if (target->empty())
        return true;
    if (input.dataLength < kHeaderSize) {
        LOG_ERROR("payload of " << input.dataLength << " bytes is shorter than its " << kHeaderSize << "-byte header");
        return false;
    }
    if (word(input.data) != kMagic) {
        LOG_ERROR("JpegLsDecoder::decode: Corrupt data stream");
        return false;
    }
    const uint32_t length = word(input.data + 4);
    const size_t available = input.dataLength - kHeaderSize;
    // The first test keeps readImage inside the payload, the second lets the length fit the
    // context's signed 32-bit fields. A shorter stream is fine: 100 bytes received with length 80
    // leave 12 unread.
    if (length > available || length > static_cast<uint32_t>(INT32_MAX)) {
        LOG_ERROR("stream length " << length << " exceeds the " << available << " bytes received after the header");
        return false;
    }
    JpegLsImageRead context;
    context.data = input.data + kHeaderSize;
    context.length = static_cast<int32_t>(length);
    // The callback receives a pointer to a local, so the codec must not read from it after this
    // function returns.
    if (!JPEGLS_StartDecode(m_codec, readImage, &context)) {
        LOG_ERROR("JpegLsDecoder::decode: StartDecode failed");
        return false;
    }
    JInfo info;
    if (!JPEGLS_GetInfo(m_codec, &info)) {
        LOG_ERROR("JpegLsDecoder::decode: GetInfo failed");
        return false;
    }
    const size_t lineBytes = JPEGLS_GetOutputLineBytes(m_codec);
    // The surface takes four bytes per pixel, so an image with any other line size is refused:
    // width 10 needs exactly 40 bytes.
    if (lineBytes != static_cast<size_t>(info.width) * 4) {
        LOG_ERROR("image line of " << lineBytes << " bytes is not " << info.width << " 32-bit pixels");
        return false;
    }
    if (static_cast<uint32_t>(info.width) > target->width || static_cast<uint32_t>(info.height) > target->height) {
        LOG_ERROR("image " << info.width << "x" << info.height << " exceeds the rectangle " << target->width << "x"
                           << target->height);
        return false;
    }
    // The size ends at the rectangle's last pixel, not at a full surface line: width 10, height 3
    // and stride 100 give (2 * 100 + 10) * 4 = 840 bytes.
    if (!JPEGLS_DecodeToBuffer(m_codec, target->first, static_cast<ptrdiff_t>(target->stride * 4),
                               target->extentBytes())) {
        LOG_ERROR("JpegLsDecoder::decode: Decode failed");
        return false;
    }
    return true;
}

} // namespace OrvCodec
