#include "DisplayStreamPipelineMerger.h"

#include "DisplayStreamPipelineObserver.h"
#include "LegacyCodecKeys.h"

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "receiver/connection/contract/IConnection.h"
#include "receiver/connection/contract/NetworkStatus.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/StageTrace.h"

#include <Ice/LocalException.h>

namespace {

enum MergerTracker : unsigned long { MergeEndImageUpdate = 0, MergeEndImageUpdateSkip = 1 };

std::shared_ptr<Utilities::Statistics> mergerStatistics(IConnection* connection)
{
    return connection ? connection->stats() : nullptr;
}

} // namespace

std::shared_ptr<DisplayStreamPipelineMerger> DisplayStreamPipelineMerger::create(IConnection* connection,
                                                                                 std::shared_ptr<IReceiverProxy> proxy,
                                                                                 OriginSource origin,
                                                                                 std::chrono::milliseconds frameEndWait)
{
    return std::shared_ptr<DisplayStreamPipelineMerger>(
        new DisplayStreamPipelineMerger(connection, std::move(proxy), std::move(origin), frameEndWait));
}

DisplayStreamPipelineMerger::DisplayStreamPipelineMerger(IConnection* connection, std::shared_ptr<IReceiverProxy> proxy,
                                                         OriginSource origin, std::chrono::milliseconds frameEndWait)
    : m_connection(connection), m_proxy(std::move(proxy)), m_origin(std::move(origin)), m_frameEndWait(frameEndWait),
      m_statistics("DisplayStreamPipelineMerger", mergerStatistics(connection))
{
    if (m_connection == nullptr)
        throw Utilities::Exception(
            "DisplayStreamPipelineMerger::DisplayStreamPipelineMerger - Invalid connection supplied");
    if (!m_proxy)
        throw Utilities::Exception(
            "DisplayStreamPipelineMerger::DisplayStreamPipelineMerger - Invalid receiver proxy supplied");
    for (const char* name : {"MergeEndImageUpdate", "MergeEndImageUpdateSkip"})
        m_statistics.addExecutionTracker(name,
                                         std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                             Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                         nullptr);
}

DisplayStreamPipelineMerger::~DisplayStreamPipelineMerger()
{
    LOG_DEBUG("");
    try {
        clear();
    } catch (const std::exception& e) {
        LOG_WARN("the sources could not be disconnected: " << e.what());
    }
}

void DisplayStreamPipelineMerger::clear()
{
    std::vector<std::shared_ptr<DisplayStreamPipelineObserver>> observers;
    std::shared_ptr<Cxx::gate> gate;
    Pipelines pipelines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observers.swap(m_observers);
        gate.swap(m_gate);
        pipelines.swap(m_pipelines);
    }
    for (const auto& observer : observers)
        observer->onDisconnect();
    if (gate)
        gate->release_all();
    for (const auto& entry : pipelines) {
        if (entry.second)
            entry.second->onDisconnect();
    }
    // Pieces of the old layout would land in the wrong place of the new desktop; the new
    // pipelines start with full frames.
    std::lock_guard<std::mutex> lock(m_piecesMutex);
    m_pieces.clear();
}

void DisplayStreamPipelineMerger::updateSources(const Pipelines& pipelines)
{
    const Origin origin = m_origin ? m_origin() : Origin{0, 0};
    const auto codecs = LegacyCodecKeys::pieceIds();
    std::vector<std::pair<std::shared_ptr<Pipeline::IEncodePipeline>, std::shared_ptr<DisplayStreamPipelineObserver>>>
        added;
    for (const auto& entry : pipelines) {
        added.emplace_back(entry.second, std::make_shared<DisplayStreamPipelineObserver>(
                                             entry.first, m_connection, m_proxy, weak_from_this(), m_outstanding,
                                             codecs, origin.first, origin.second));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gate = std::make_shared<Cxx::gate>(static_cast<std::uint32_t>(pipelines.size()));
        m_pipelines = pipelines;
        for (const auto& each : added)
            m_observers.push_back(each.second);
    }
    // Outside the lock: a running pipeline tells the observer its stream at once.
    for (const auto& each : added) {
        if (each.first)
            each.first->addDispatcher(std::weak_ptr<Pipeline::VideoSourceObserver>(each.second));
    }
}

void DisplayStreamPipelineMerger::addPiece(Piece piece)
{
    std::lock_guard<std::mutex> lock(m_piecesMutex);
    m_pieces.push_back(std::move(piece));
}

void DisplayStreamPipelineMerger::onEndImage(unsigned int)
{
    std::shared_ptr<Cxx::gate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gate = m_gate;
    }
    if (!gate)
        return;
    gate->count_down_wait_for(m_frameEndWait, [this] { endOfImage(); });
}

void DisplayStreamPipelineMerger::endOfImage()
{
    std::vector<Piece> pieces;
    std::lock_guard<std::mutex> lock(m_piecesMutex);
    pieces.swap(m_pieces);
    const bool send =
        !pieces.empty() && m_outstanding->load() > 0 && m_connection->networkStatus() == NetworkStatus::Connected;
    if (!send) {
        const auto tracker = m_statistics[MergeEndImageUpdateSkip];
        tracker->startTimer();
        if (!pieces.empty()) {
            // The receiver never sees these pieces: the next frames must cover their areas again.
            LOG_DEBUG("an image of " << pieces.size() << " pieces was dropped");
            requestFullFromAll();
        }
        tracker->markTime();
        return;
    }
    const auto tracker = m_statistics[MergeEndImageUpdate];
    tracker->startTimer();
    m_outstanding->fetch_sub(1);
    try {
        for (const Piece& piece : pieces)
            m_proxy->putImageUpdate(piece.codec, piece.x, piece.y, piece.width, piece.height, piece.bytes);
        m_proxy->endImageUpdate(static_cast<int>(pieces.size()));
        m_proxy->flushBatches();
        Utilities::StageTrace::mark(Utilities::StageTrace::Stage::Sent);
    } catch (const Ice::ConnectionLostException& e) {
        m_connection->reportIssue(IssuerRecommendation(2), m_issuer, e.what());
    } catch (const Ice::CloseConnectionException& e) {
        m_connection->reportIssue(IssuerRecommendation(2), m_issuer, e.what());
    } catch (const std::exception& e) {
        m_connection->reportIssue(IssuerRecommendation(0), m_issuer, e.what());
    }
    tracker->markTime();
}

void DisplayStreamPipelineMerger::requestFullFromAll()
{
    std::vector<std::shared_ptr<DisplayStreamPipelineObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observers = m_observers;
    }
    for (const auto& observer : observers)
        observer->requestFullVideoUpdate();
}

bool DisplayStreamPipelineMerger::requestMade() const
{
    return m_outstanding->load() > 0;
}

void DisplayStreamPipelineMerger::imageRequested(bool full)
{
    m_outstanding->fetch_add(1);
    for (const auto& observer : observers())
        observer->imageRequested(full);
}

std::size_t DisplayStreamPipelineMerger::observerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observers.size();
}

std::vector<std::shared_ptr<DisplayStreamPipelineObserver>> DisplayStreamPipelineMerger::observers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observers;
}
