#include "receiver/clipboard/RemoteCpb.h"

#include "receiver/clipboard/ClipboardJoiner.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/ManagerOperations.h"
#include "receiver/clipboard/RemoteOperations.h"

#include "utilities/Log/LogStream.h"

namespace OrvClipboard {

namespace CU = Utilities::ClipboardUtilities;

std::shared_ptr<RemoteCpb> RemoteCpb::create(const ClipboardDeviceSessionIcePtr& session, ClipboardManager* manager)
{
    // The slots take shared references to the endpoint, so the session's events are connected
    // only once it is owned.
    std::shared_ptr<RemoteCpb> endpoint(new RemoteCpb(session));
    session->signalSetTypes.connect(endpoint->slotSetTypes);
    session->signalSelectType.connect(endpoint->slotSelectType);
    session->signalGetData.connect(endpoint->slotGetData);
    session->signalSetData.connect(endpoint->slotSetData);
    session->signalSetFilter.connect(endpoint->slotSetFilter);
    session->signalSetChunkSize.connect(endpoint->slotSetChunkSize);
    session->signalEnable.connect(endpoint->slotEnable);
    if (manager != nullptr) {
        session->signalDestroy.connect(manager->slotDestroy);
        session->signalDisable.connect(manager->slotDisable);
    }
    session->signalDisable.connect(endpoint->slotDisable);
    return endpoint;
}

RemoteCpb::RemoteCpb(const ClipboardDeviceSessionIcePtr& session)
    : slotSetTypes(this, &RemoteCpb::onSetTypes), slotSelectType(this, &RemoteCpb::onSelectType),
      slotGetData(this, &RemoteCpb::onGetData), slotSetData(this, &RemoteCpb::onSetData),
      slotSetFilter(this, &RemoteCpb::onSetFilter), slotSetChunkSize(this, &RemoteCpb::onSetChunkSize),
      slotEnable(this, &RemoteCpb::onEnable), slotDisable(this, &RemoteCpb::onDisable), m_session(session),
      m_id(session->getSessionId()), m_maxContentBytes(ClipboardJoiner::kDefaultMaxContentBytes)
{
    LOG_DEBUG("RemoteCpb::RemoteCpb: creating remote clipboard");
    m_thread = std::make_shared<AsyncOperationThread>(*this);
}

RemoteCpb::~RemoteCpb()
{
    // No event of the session reaches the endpoint while it goes.
    disconnectSlots();
    stop();
}

void RemoteCpb::disconnectSlots()
{
    slotSetTypes.disconnectAll();
    slotSelectType.disconnectAll();
    slotGetData.disconnectAll();
    slotSetData.disconnectAll();
    slotSetFilter.disconnectAll();
    slotSetChunkSize.disconnectAll();
    slotEnable.disconnectAll();
    slotDisable.disconnectAll();
}

void RemoteCpb::stop()
{
    {
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_stopping = true;
        // A fetch waiting for data ends now instead of at its time-out.
        m_monitor.notifyAll();
    }
    m_thread->stop();
    clearPending();
}

void RemoteCpb::clearPending()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_pending.clear();
}

std::size_t RemoteCpb::pendingChunks()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    return m_pending.size();
}

void RemoteCpb::update(const std::vector<std::string>& types)
{
    queue<RemoteUpdate>([&types](RemoteUpdate& op) { op.setTypes(types); });
    if (m_interfaceVersion == 0) {
        clearPending();
    }
}

void RemoteCpb::render(const std::string& type)
{
    queue<RemoteRender>([&type](RemoteRender& op) { op.setType(type); });
    if (m_interfaceVersion == 0) {
        queue<RemoteGetDataRequest>([](RemoteGetDataRequest&) {});
    }
}

void RemoteCpb::setData(const ClipboardData& data)
{
    if (m_interfaceVersion > 0) {
        // Cut here, one push per chunk: the worker starts sending while the rest is cut, and no
        // second copy of the whole content waits in the queue.
        CU::forEachChunk(data, static_cast<std::size_t>(m_chunkSize), false, [this](ClipboardData& chunk) {
            queue<RemoteSetData>([&chunk](RemoteSetData& op) { op.setBuffer(std::move(chunk)); });
        });
        return;
    }
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    CU::forEachChunk(data, static_cast<std::size_t>(m_chunkSize), true,
                     [this](ClipboardData& chunk) { m_pending.push_back(std::move(chunk)); });
    m_monitor.notifyAll();
}

void RemoteCpb::setFilter(const std::string& filter)
{
    queue<RemoteSetFilter>([&filter](RemoteSetFilter& op) { op.setFilterString(filter); });
}

void RemoteCpb::pushData(const ClipboardData& data)
{
    // The session logs a chunk that fails and returns, so the next chunk is still sent.
    if (data.data.size() <= static_cast<std::size_t>(m_chunkSize)) {
        m_session->setClipboardData(data);
        return;
    }
    CU::forEachChunk(data, static_cast<std::size_t>(m_chunkSize), false,
                     [this](ClipboardData& chunk) { m_session->setClipboardData(chunk); });
}

void RemoteCpb::queryInterfaceVersion()
{
    int version = 0;
    m_session->getInterfaceVersion(version);
    m_interfaceVersion = version;
}

void RemoteCpb::fetchData()
{
    long long expected = -1;
    for (;;) {
        ClipboardData data = emptyClipboardData();
        m_session->getClipboardData(data);
        if (!m_session->isWorking()) {
            ClipboardData none = emptyClipboardData();
            onSetData(none);
            onSetTypes(std::vector<std::string>());
            return;
        }
        const long long total = static_cast<long long>(data.size) + data.sizeRemaining;
        // A sender whose chunks do not count down, or that announces more than is ever taken,
        // would keep this thread fetching; the chunk is handed on (and refused where it is
        // joined) and the fetch ends.
        const bool counts = expected < 0 ? static_cast<unsigned long long>(total) <= m_maxContentBytes.load()
                                         : total == expected;
        const bool more = data.sizeRemaining > 0 && !data.data.empty() && data.size > 0 && counts;
        expected = data.sizeRemaining;
        onSetData(data);
        if (!more) {
            return;
        }
    }
}

void RemoteCpb::answerFetch(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback)
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    if (m_pending.empty() && !m_stopping) {
        m_monitor.timedWait(IceUtil::Time::milliSeconds(m_fetchWaitMs));
    }
    if (!m_pending.empty()) {
        callback->ice_response(m_pending.front());
        m_pending.pop_front();
        return;
    }
    LOG_ERROR("RemoteGetDataResponse::execute - timeout recovering data");
    callback->ice_response(emptyClipboardData());
}

template <typename Op, typename Setup> void RemoteCpb::queue(Setup setup)
{
    // An event of the session may come while the last reference is going: it is dropped then.
    const std::shared_ptr<RemoteCpb> self = weak_from_this().lock();
    if (!self) {
        return;
    }
    auto op = std::make_shared<Op>(self);
    setup(*op);
    m_thread->schedule(op);
}

void RemoteCpb::onSetTypes(const std::vector<std::string>& types)
{
    queue<MgrUpdate>([&types](MgrUpdate& op) { op.setTypes(types); });
}

void RemoteCpb::onSelectType(const ClipboardTypeInfo& type)
{
    clearPending();
    queue<MgrRender>([&type](MgrRender& op) { op.setType(type.typeName); });
}

void RemoteCpb::onGetData(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback)
{
    const std::shared_ptr<RemoteCpb> self = weak_from_this().lock();
    if (!self) {
        callback->ice_response(emptyClipboardData());
        return;
    }
    auto op = std::make_shared<RemoteGetDataResponse>(self);
    op->setCallback(callback);
    m_thread->schedule(op);
}

void RemoteCpb::onSetData(ClipboardData& data)
{
    queue<MgrSetData>([&data](MgrSetData& op) { op.setBuffer(std::move(data)); });
}

void RemoteCpb::onSetFilter(const std::string& filter)
{
    queue<MgrSetFilter>([&filter](MgrSetFilter& op) { op.setFilterString(filter); });
}

void RemoteCpb::onSetChunkSize(int) {}

void RemoteCpb::onEnable()
{
    queue<RemoteGetInterface>([](RemoteGetInterface&) {});
    m_enabled = true;
}

void RemoteCpb::onDisable(const std::string&)
{
    m_enabled = false;
}

} // namespace OrvClipboard
