#include "DisplayStreamPipelineObserver.h"

#include "DisplayStreamPipelineMerger.h"

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Random/CxxRandom.h"

#include <cstring>
#include <limits>

namespace {

enum ObserverTracker : unsigned long { SendChunk = 0, SendEndImageUpdate = 1 };

std::int64_t readInt32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool pieceFieldFits(std::int64_t value)
{
    return value >= std::numeric_limits<short>::min() && value <= std::numeric_limits<short>::max();
}

std::shared_ptr<Utilities::Statistics> observerStatistics(IConnection* connection)
{
    return connection ? connection->stats() : nullptr;
}

} // namespace

DisplayStreamPipelineObserver::DisplayStreamPipelineObserver(int sourceId, IConnection* connection,
                                                             std::shared_ptr<IReceiverProxy> proxy,
                                                             std::weak_ptr<DisplayStreamPipelineMerger> merger,
                                                             std::shared_ptr<const std::atomic<std::int32_t>> requests,
                                                             CodecTable codecs, int desktopLeft, int desktopTop)
    : m_sourceId(sourceId), m_connection(connection), m_proxy(std::move(proxy)), m_codecs(std::move(codecs)),
      m_merger(std::move(merger)), m_requests(std::move(requests)), m_desktopLeft(desktopLeft),
      m_desktopTop(desktopTop),
      m_statistics(std::to_string(sourceId) + ":DisplayStreamPipelineObserver", observerStatistics(connection))
{
    if (m_connection == nullptr)
        throw Utilities::Exception(
            "DisplayStreamPipelineObserver::DisplayStreamPipelineObserver - Invalid connection supplied");
    if (!m_proxy)
        throw Utilities::Exception(
            "DisplayStreamPipelineObserver::DisplayStreamPipelineObserver - Invalid receiver proxy supplied");
    if (!m_requests)
        throw Utilities::Exception(
            "DisplayStreamPipelineObserver::DisplayStreamPipelineObserver - Invalid request count supplied");
    for (const char* name : {"SendChunk", "SendEndImageUpdate"})
        m_statistics.addExecutionTracker(name,
                                         std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                             Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                         nullptr);
    m_id = Cxx::generateUUID();
}

DisplayStreamPipelineObserver::~DisplayStreamPipelineObserver() = default;

void DisplayStreamPipelineObserver::onStreamStarted(const StreamInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stream = info;
}

std::string DisplayStreamPipelineObserver::getId()
{
    return "Display Stream Observer[" + m_id + "]";
}

std::string DisplayStreamPipelineObserver::refusal(const Pipeline::EncodedData& chunk, std::int64_t x, std::int64_t y,
                                                   std::int64_t width, std::int64_t height) const
{
    if (m_codecs.count(chunk.codecId) == 0)
        return "codec id " + std::to_string(chunk.codecId) + " names no legacy codec";
    const struct {
        const char* field;
        std::int64_t value;
        std::int64_t minimum;
    } fields[] = {{"x", x, std::numeric_limits<short>::min()},
                  {"y", y, std::numeric_limits<short>::min()},
                  {"width", width, 0},
                  {"height", height, 0}};
    for (const auto& each : fields) {
        if (!pieceFieldFits(each.value) || each.value < each.minimum)
            return std::string(each.field) + " " + std::to_string(each.value) + " is outside " +
                   std::to_string(each.minimum) + " to " + std::to_string(std::numeric_limits<short>::max());
    }
    if (chunk.dataSize != 0 && (chunk.dataBegin == nullptr || chunk.dataEnd - chunk.dataBegin != chunk.dataSize))
        return "payload of " + std::to_string(chunk.dataSize) + " bytes has no matching span";
    return std::string();
}

void DisplayStreamPipelineObserver::streamProduced(const Pipeline::EncodedData& chunk)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_attached)
        return;
    if (chunk.header.size() < kRecordSize) {
        LOG_WARN("source " << m_sourceId << ": piece refused: header of " << chunk.header.size()
                           << " bytes is shorter than its " << kRecordSize << "-byte record");
        requestFullVideoUpdate();
        return;
    }
    // 64-bit sums: a source far from the desktop's corner must not wrap into a plausible place.
    const std::int64_t x = readInt32(chunk.header, 4) + m_stream.source.rect.left - m_desktopLeft;
    const std::int64_t y = readInt32(chunk.header, 8) + m_stream.source.rect.top - m_desktopTop;
    const std::int64_t width = readInt32(chunk.header, 12);
    const std::int64_t height = readInt32(chunk.header, 16);
    const std::string why = refusal(chunk, x, y, width, height);
    if (!why.empty()) {
        LOG_WARN("source " << m_sourceId << ": piece refused: " << why);
        // The area the piece covered must still reach the receiver.
        requestFullVideoUpdate();
        return;
    }
    const auto merger = m_merger.lock();
    if (!merger)
        return;
    const auto tracker = m_statistics[SendChunk];
    tracker->startTimer();
    DisplayStreamPipelineMerger::Piece piece;
    piece.codec = m_codecs.at(chunk.codecId);
    piece.x = static_cast<short>(x);
    piece.y = static_cast<short>(y);
    piece.width = static_cast<short>(width);
    piece.height = static_cast<short>(height);
    if (chunk.dataSize != 0)
        piece.bytes.assign(chunk.dataBegin, chunk.dataEnd);
    merger->addPiece(std::move(piece));
    ++m_framePieces;
    tracker->markTime();
}

void DisplayStreamPipelineObserver::updateFinished(const std::vector<Pipeline::EncodedData>&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint32_t pieces = m_framePieces;
    m_framePieces = 0;
    if (!m_attached)
        return;
    const auto merger = m_merger.lock();
    if (!merger)
        return;
    const auto tracker = m_statistics[SendEndImageUpdate];
    tracker->startTimer();
    merger->onEndImage(pieces);
    tracker->markTime();
}

bool DisplayStreamPipelineObserver::isReadyForNextFrame()
{
    return !m_attached || !m_requests || m_requests->load() > 0;
}

void DisplayStreamPipelineObserver::imageRequested(bool full)
{
    if (full)
        requestFullVideoUpdate();
    notifyReadyForNextFrame();
}

void DisplayStreamPipelineObserver::onDisconnect()
{
    m_attached.exchange(false);
    notifyReadyForNextFrame();
}
