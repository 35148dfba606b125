#include "MediaStreamManagerObserver.h"

#include "MediaStreamCursorObserver.h"
#include "MediaStreamPipelineObserver.h"
#include "MediaStreamSourceManager.h"
#include "SliceCalculator.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Random/CxxRandom.h"

#include <Ice/Ice.h>

#include <limits>

namespace {

constexpr int kConnectionGone = 2;
constexpr int kOtherFailure = 0;
// The wire's slice index and slice count are single bytes.
constexpr std::size_t kMaxSliceField = 255;

std::vector<Ice::Long> drawSequence()
{
    std::vector<Ice::Long> sequence;
    for (int i = 0; i < 2; ++i)
        sequence.push_back(
            static_cast<Ice::Long>(Cxx::randomNumber<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max())));
    return sequence;
}

Ice::ObjectPrx planeProxy(const Ice::Current& current, const std::string& identity)
{
    if (!current.con)
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    return current.con->createProxy(Ice::stringToIdentity(identity));
}

} // namespace

// Reads the reply of one sendData call on an Ice client thread and hands the outcome back to
// the observer, while it still exists.
class MediaStreamManagerObserver::SendCompletion : public IceUtil::Shared {
public:
    explicit SendCompletion(std::weak_ptr<MediaStreamManagerObserver> owner) : m_owner(std::move(owner)) {}
    void finished(const Ice::AsyncResultPtr& result)
    {
        if (const auto owner = m_owner.lock())
            owner->sendCompleted(result);
    }

private:
    std::weak_ptr<MediaStreamManagerObserver> m_owner;
};

MediaStreamManagerObserver::MediaStreamManagerObserver(ConnectionHolder holder, PlaneIds planes,
                                                       std::shared_ptr<MediaStreamSourceManager> sourceManager)
    : m_connection(holder.connection), m_connectionId(std::move(holder.uniqueId)), m_planes(std::move(planes)),
      m_sourceManager(std::move(sourceManager)), m_sequence(drawSequence())
{
    if (m_connection == nullptr)
        throw Utilities::Exception("Invalid connection supplied");
    if (!m_sourceManager)
        throw Utilities::Exception("Invalid source manager supplied");
}

MediaStreamManagerObserver::~MediaStreamManagerObserver()
{
    // An empty line: the stamp names the destructor.
    LOG_DEBUG("");
    m_pipelineObservers.clear();
    if (m_cursorObserver)
        m_cursorObserver->close();
    m_cursorObserver.reset();
    dropGoneDispatchers(m_pipelines);
}

void MediaStreamManagerObserver::dropGoneDispatchers(const Pipelines& pipelines)
{
    for (const auto& entry : pipelines) {
        try {
            entry.second->onDisconnect();
        } catch (const std::exception& e) {
            LOG_DEBUG(e.what());
        }
    }
}

void MediaStreamManagerObserver::connect(const Ice::Current& current)
{
    const Ice::ObjectPrx video = planeProxy(current, m_planes.video);
    const Ice::ObjectPrx cursor = planeProxy(current, m_planes.cursor);
    const Ice::ObjectPrx notification = planeProxy(current, m_planes.notification);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoPlane = MediaStream::IMediaPlanePrx::uncheckedCast(video->ice_twoway());
    m_cursorPlane = LegacyProtocolFactory::createCursorMediaPlaneProxy(cursor);
    m_notificationPlane = MediaStream::INotificationPlanePrx::uncheckedCast(notification->ice_oneway());
}

void MediaStreamManagerObserver::sourcesChanged(const Pipeline::SourceTable& sources)
{
    const std::string pipelineId = m_sourceManager->defaultPipelineId();
    Pipelines pipelines;
    for (const auto& entry : sources) {
        const auto found = entry.second.pipelines.find(pipelineId);
        if (found != entry.second.pipelines.end() && found->second)
            pipelines.emplace(entry.first, found->second);
    }
    {
        // A stream that has ended takes no pipelines again: the observer may outlive it on a
        // pipeline's thread, where a pipeline it held could not be let go. The end lets go of the
        // pipelines and of the connection under the same lock, so that they are not stored after it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!connected())
            return;
        m_pipelines = std::move(pipelines);
    }
    if (m_started)
        start();
}

bool MediaStreamManagerObserver::connected() const
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return m_connection != nullptr;
}

void MediaStreamManagerObserver::dropStreams()
{
    std::shared_ptr<MediaStreamCursorObserver> cursor;
    std::map<unsigned int, std::shared_ptr<MediaStreamPipelineObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cursor = std::move(m_cursorObserver);
        observers.swap(m_pipelineObservers);
    }
    if (cursor)
        cursor->close();
    // Released here, outside the lock: a pipeline may be waiting on one of them.
}

void MediaStreamManagerObserver::sourcesChanging()
{
    dropStreams();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pipelines.clear();
}

void MediaStreamManagerObserver::sourcesStopped()
{
    sourcesChanging();
}

bool MediaStreamManagerObserver::isAttachedToPrimary() const
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return m_connection != nullptr && m_connection->role() == 1;
}

void MediaStreamManagerObserver::disconnect()
{
    stop();
    // A frame still on its way may hold this observer past the stream's end, and the observer's
    // release then runs on that pipeline's screen thread. A pipeline cannot be destroyed on its own
    // thread, so the observer lets go of them now, on the stream control's thread.
    Pipelines pipelines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_videoPlane = nullptr;
        m_cursorPlane.reset();
        m_notificationPlane = nullptr;
        pipelines.swap(m_pipelines);
        std::lock_guard<std::mutex> connectionLock(m_connectionMutex);
        m_connection = nullptr;
    }
    dropGoneDispatchers(pipelines);
}

std::map<std::uint16_t, SourceInfo> MediaStreamManagerObserver::generateSliceData()
{
    SliceCalculator calculator;
    for (const auto& entry : m_pipelines)
        calculator.addSlice(entry.second->getStreamInfo().source);
    return calculator.calculate();
}

void MediaStreamManagerObserver::start()
{
    std::vector<std::pair<std::shared_ptr<Pipeline::IEncodePipeline>, std::shared_ptr<MediaStreamPipelineObserver>>>
        hang;
    std::shared_ptr<MediaStreamCursorObserver> cursor;
    std::shared_ptr<MediaStreamCursorObserver> replaced;
    IConnection* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        connection = m_connection;
    }
    if (connection == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pipelines.empty()) {
            const auto slices = generateSliceData();
            const bool sliced = m_pipelines.size() > 1;
            for (const auto& entry : m_pipelines) {
                const auto slice = slices.find(entry.first);
                auto observer = std::make_shared<MediaStreamPipelineObserver>(
                    weak_from_this(), sliced, slice != slices.end() ? slice->second : SourceInfo());
                m_pipelineObservers[entry.first] = observer;
                hang.emplace_back(entry.second, std::move(observer));
            }
            if (m_cursorPlane) {
                replaced = std::move(m_cursorObserver);
                m_cursorObserver = std::make_shared<MediaStreamCursorObserver>(
                    ConnectionHolder{connection, m_connectionId}, m_cursorPlane);
                cursor = m_cursorObserver;
            }
        }
        m_started = true;
    }
    // A start without a stop before it replaces the cursor observer; the cursor updater may be
    // calling the old one.
    if (replaced)
        replaced->close();
    for (const auto& entry : hang)
        entry.first->addDispatcher(entry.second);
    if (cursor)
        m_sourceManager->addCursorObserver(cursor);
}

void MediaStreamManagerObserver::stop()
{
    m_started = false;
    dropStreams();
}

void MediaStreamManagerObserver::forceIntraFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_pipelineObservers)
        entry.second->requestFullUpdate();
}

void MediaStreamManagerObserver::onStreamStarted()
{
    std::lock_guard<std::mutex> lock(m_sequenceMutex);
    m_sequence = drawSequence();
}

void MediaStreamManagerObserver::onStreamStopped(unsigned int, unsigned int, const std::string&) {}

std::vector<Ice::Long> MediaStreamManagerObserver::streamSequence()
{
    std::lock_guard<std::mutex> lock(m_sequenceMutex);
    return m_sequence;
}

std::size_t MediaStreamManagerObserver::getStreamObserversCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pipelineObservers.size();
}

std::string MediaStreamManagerObserver::getId()
{
    return m_connectionId + "-MediaStreamManagerObserver";
}

std::size_t MediaStreamManagerObserver::unansweredCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unanswered;
}

bool MediaStreamManagerObserver::hasCursorObserver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cursorObserver != nullptr;
}

void MediaStreamManagerObserver::report(int recommendation, const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    if (m_connection != nullptr)
        m_connection->reportIssue(IssuerRecommendation(recommendation), m_connectionId, message);
}

bool MediaStreamManagerObserver::onStreamProduced(unsigned int sliceId, std::vector<std::uint8_t> data)
{
    const MediaStream::StreamSequence sequence(streamSequence());
    MediaStream::IMediaPlanePrx plane;
    std::size_t sliceCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sliceCount = m_pipelineObservers.size();
        if (!m_videoPlane) {
            report(kOtherFailure, IceUtil::NullHandleException(__FILE__, __LINE__).what());
            return false;
        }
        if (sliceId > kMaxSliceField || sliceCount > kMaxSliceField) {
            LOG_ERROR("MediaStreamManagerObserver::onStreamProduced - slice "
                      << sliceId << " of " << sliceCount << " exceeds the wire's limit of " << kMaxSliceField);
            return true;
        }
        // Up to the rate plus one calls may be unanswered after a send.
        if (m_started && m_unanswered > m_sourceManager->updateRate())
            return false;
        ++m_unanswered;
        plane = m_videoPlane;
    }
    try {
        plane->begin_sendData(sequence, static_cast<Ice::Byte>(sliceId), static_cast<Ice::Byte>(sliceCount),
                              MediaStream::MediaData(std::move(data)),
                              Ice::newCallback(IceUtil::Handle<SendCompletion>(new SendCompletion(weak_from_this())),
                                               &SendCompletion::finished));
    } catch (const std::exception& error) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_unanswered;
        }
        report(kOtherFailure, error.what());
    }
    return true;
}

void MediaStreamManagerObserver::sendCompleted(const Ice::AsyncResultPtr& result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unanswered > 0)
            --m_unanswered;
    }
    try {
        MediaStream::IMediaPlanePrx::uncheckedCast(result->getProxy())->end_sendData(result);
    } catch (const Ice::ConnectionLostException& error) {
        report(kConnectionGone, error.what());
    } catch (const Ice::CloseConnectionException& error) {
        report(kConnectionGone, error.what());
    } catch (const std::exception& error) {
        report(kOtherFailure, error.what());
    }
}
