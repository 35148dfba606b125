#include "ReceiverVideoRouter.h"

#include "DisplayStreamPipelineManager.h"

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "Extensions/Kinetra/VideoComponents/DecoderData.h"
#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "utilities/Log/LogStream.h"

#include <chrono>
#include <cstring>

namespace DisplayStream {

namespace {

constexpr std::size_t kRegionRecordSize = 20;
constexpr std::size_t kEndRecordSize = 32;

template <typename T> void put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value)
{
    // The records are little-endian, as is every machine this runs on.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::vector<std::uint8_t> regionRecord(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> record(kRegionRecordSize, 0);
    put(record, 4, x);
    put(record, 8, y);
    put(record, 12, width);
    put(record, 16, height);
    return record;
}

std::vector<std::uint8_t> endRecord()
{
    std::vector<std::uint8_t> record(kEndRecordSize, 0);
    record[0] = 1;
    // The low 32 bits of the clock, read as a signed value and widened: what the decoder's side
    // has always been given.
    const std::int64_t now = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    put(record, 24, now);
    return record;
}

DecoderData makeUnit(std::uint64_t codecId, std::vector<std::uint8_t> header, std::vector<std::uint8_t> payload)
{
    DecoderData unit;
    unit.timer.start();
    unit.codec = static_cast<std::uint8_t>(codecId & 0xFF);
    unit.sideData = std::move(header);
    unit.data = std::move(payload);
    return unit;
}

} // namespace

ReceiverVideoRouter::ReceiverVideoRouter(DisplayStreamPipelineManager& manager, LegacyProtocol::ImageCodec codec)
    : m_manager(manager), m_moveCodecId(moveCodecId()), m_codecId(codecId(codec)), m_codec(codec)
{
}

std::uint64_t ReceiverVideoRouter::codecId(LegacyProtocol::ImageCodec codec)
{
    CodecInformation information;
    information.name = Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec);
    information.lossless = codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
    return codecKey(information);
}

std::uint64_t ReceiverVideoRouter::moveCodecId()
{
    CodecInformation information;
    information.name = "Move";
    return codecKey(information);
}

void ReceiverVideoRouter::beginImageUpdate() {}

void ReceiverVideoRouter::putImageUpdate(LegacyProtocol::ImageCodec, short x, short y, short width, short height,
                                         const std::vector<unsigned char>& data)
{
    // Every update is taken as encoded with the codec agreed at construction: the sender changes
    // codec only while no pipeline of it runs.
    m_manager.videoUpdate(
        makeUnit(m_codecId, regionRecord(x, y, width, height), std::vector<std::uint8_t>(data.begin(), data.end())));
}

void ReceiverVideoRouter::putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                                  short destinationY)
{
    std::vector<std::uint8_t> payload(12);
    const std::int16_t values[6] = {destinationX, destinationY, width, height, sourceX, sourceY};
    std::memcpy(payload.data(), values, sizeof values);
    m_manager.videoUpdate(
        makeUnit(m_moveCodecId, regionRecord(destinationX, destinationY, width, height), std::move(payload)));
}

void ReceiverVideoRouter::endImageUpdate(int)
{
    m_manager.videoUpdate(makeUnit(m_codecId, endRecord(), {}));
}

void ReceiverVideoRouter::changeDisplayResolution(const LegacyProtocol::DisplaySize& size)
{
    if (size.width <= 0 || size.height <= 0) {
        LOG_WARN("display resolution " << size.width << "x" << size.height
                                       << " refused: width and height must be above 0");
        return;
    }
    m_manager.resizeBuffer({static_cast<unsigned>(size.width), static_cast<unsigned>(size.height)});
}

void ReceiverVideoRouter::setCursorShape(const LegacyProtocol::ICursorShapeData& shape)
{
    m_manager.cursorChanged(cursorShapeFromLegacy(shape));
}

void ReceiverVideoRouter::setCursorPosition(short x, short y)
{
    m_manager.cursorMoved({x, y});
}

void ReceiverVideoRouter::lensEnabled() {}

void ReceiverVideoRouter::lensDisabled() {}

void ReceiverVideoRouter::lensViewport(const std::vector<LegacyProtocol::LensViewport>&) {}

} // namespace DisplayStream
