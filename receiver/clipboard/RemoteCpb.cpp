#include "receiver/clipboard/RemoteCpb.h"

#include "receiver/clipboard/ClipboardJoiner.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/ManagerOperations.h"
#include "receiver/clipboard/RemoteOperations.h"

#include "utilities/Log/LogStream.h"

namespace OrvClipboard {

namespace CU = Utilities::ClipboardUtilities;

namespace {

// What a queued copy of the texts holds in memory: each element's std::string, and each text
// longer than the string's own small buffer in a heap block of its own (with the allocator's
// header); an announcement of a million empty names holds tens of megabytes, not nothing.
std::size_t heldBytesOf(const std::vector<std::string>& texts)
{
    constexpr std::size_t kSmallText = 15;
    constexpr std::size_t kAllocationHeader = 16;
    std::size_t bytes = texts.size() * sizeof(std::string);
    for (const std::string& text : texts) {
        if (text.size() > kSmallText) {
            bytes += text.size() + 1 + kAllocationHeader;
        }
    }
    return bytes;
}

} // namespace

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
    {
        std::lock_guard<std::mutex> lock(m_unsentLock);
        const std::shared_ptr<RemoteUpdate> unsent = m_unsentUpdate.lock();
        if (!unsent || !unsent->replaceTypes(types)) {
            m_unsentUpdate = queue<RemoteUpdate>([&types](RemoteUpdate& op) { op.setTypes(types); });
        }
    }
    if (m_interfaceVersion == 0) {
        clearPending();
    }
}

void RemoteCpb::render(const std::string& type)
{
    // Numbered here, under the hub's lock, so a chunk of an older transfer still queued on the
    // operation thread is known as older before the new request reaches the sender.
    const unsigned request = ++m_asked;
    queue<RemoteRender>([&type, request](RemoteRender& op) {
        op.setType(type);
        op.setRequest(request);
    });
    if (m_interfaceVersion == 0) {
        queue<RemoteGetDataRequest>([request](RemoteGetDataRequest& op) { op.setRequest(request); });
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

void RemoteCpb::selectFormat(const std::string& type, unsigned request)
{
    // From here on the sender's next chunk starts the transfer of this request, even one that
    // would continue the count of an older transfer: the sender was told to start anew.
    m_selected = request;
    m_incoming.reset();
    m_session->selectClipboardType(ClipboardTypeInfo{type, 0});
}

void RemoteCpb::fetchData(unsigned request)
{
    ClipboardChunkCount count(m_maxContentBytes.load());
    for (;;) {
        if (m_stopping || m_asked.load() != request) {
            LOG_INFO("RemoteCpb::fetchData: fetch from sender "
                     << m_id << " ended: " << (m_stopping ? "the endpoint stops" : "a newer request replaced it"));
            return;
        }
        ClipboardData data = emptyClipboardData();
        m_session->getClipboardData(data);
        if (!m_session->isWorking()) {
            handOn(emptyClipboardData());
            // This side's own withdrawal of the sender's offer, not one of its calls: never refused.
            queue<MgrUpdate>([](MgrUpdate& op) { op.setTypes(std::vector<std::string>()); });
            return;
        }
        if (!count.inProgress() && data.data.empty() && data.size == 0 && data.sizeRemaining == 0) {
            // The sender has nothing to give.
            handOn(data);
            return;
        }
        const ClipboardChunkCount::Result result = count.add(data);
        if (result == ClipboardChunkCount::Result::Refused) {
            // Ended here, before another fetch: a sender whose chunks do not add up would
            // otherwise keep this thread fetching and the receiver holding what it sent.
            LOG_ERROR("RemoteCpb::fetchData: clipboard content of sender "
                      << m_id << " refused, transfer ended: " << count.error());
            handOn(emptyClipboardData());
            return;
        }
        // Handed on at once rather than queued behind this loop, so no more than the chunk in hand
        // waits here.
        handOn(data);
        if (result == ClipboardChunkCount::Result::Complete) {
            return;
        }
    }
}

void RemoteCpb::handOn(const ClipboardData& chunk)
{
    const bool continues = m_incoming.inProgress() && m_incoming.add(chunk) != ClipboardChunkCount::Result::Refused;
    if (!continues) {
        m_incomingRequest = m_selected;
        // Counted only to know the next chunk's place; whether it is refused is the joiner's business.
        m_incoming.add(chunk);
    }
    if (m_incomingRequest != m_asked.load()) {
        if (m_staleLogged != m_incomingRequest) {
            m_staleLogged = m_incomingRequest;
            LOG_INFO("RemoteCpb::handOn: clipboard chunk of sender " << m_id
                                                                     << " dropped: its transfer is older than the "
                                                                        "one asked for");
        }
        return;
    }
    signalSetData(chunk, shared_from_this());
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

template <typename Op, typename Setup> std::shared_ptr<Op> RemoteCpb::queue(Setup setup)
{
    // An event of the session may come while the last reference is going: it is dropped then.
    const std::shared_ptr<RemoteCpb> self = weak_from_this().lock();
    if (!self) {
        return nullptr;
    }
    auto op = std::make_shared<Op>(self);
    setup(*op);
    m_thread->schedule(op);
    return op;
}

template <typename Op, typename Setup> bool RemoteCpb::queueFromSender(const char* what, std::size_t bytes, Setup setup)
{
    const std::shared_ptr<RemoteCpb> self = weak_from_this().lock();
    if (!self) {
        return false;
    }
    const std::size_t charge = bytes + ClipboardQueueBudget::kOperationBytes;
    if (!m_budget->take(charge)) {
        if (!m_refusing.exchange(true)) {
            LOG_WARN("RemoteCpb::queueFromSender: " << what << " of sender " << m_id << " (" << bytes
                                                    << " bytes) dropped: " << m_budget->queuedBytes()
                                                    << " bytes of its calls already wait on its endpoint's thread, "
                                                       "limit "
                                                    << m_budget->maxBytes() << "; later ones are dropped alike");
        }
        return false;
    }
    m_refusing = false;
    auto op = std::make_shared<Op>(self);
    setup(*op);
    m_thread->schedule(std::make_shared<ChargedOperation>(op, m_budget, charge));
    return true;
}

void RemoteCpb::onSetTypes(const std::vector<std::string>& types)
{
    if (types.size() > kMaxAnnouncedTypes) {
        // Each type goes on to every other endpoint, each of which keeps a copy: an announcement
        // is bounded in its count as well as in its bytes.
        if (!m_refusingTypes.exchange(true)) {
            LOG_WARN("announcement of sender " << m_id << " dropped: " << types.size() << " types, limit "
                                               << kMaxAnnouncedTypes << "; later ones alike are dropped too");
        }
        return;
    }
    m_refusingTypes = false;
    queueFromSender<MgrUpdate>("announcement", heldBytesOf(types), [&types](MgrUpdate& op) { op.setTypes(types); });
}

void RemoteCpb::onSelectType(const ClipboardTypeInfo& type)
{
    clearPending();
    queueFromSender<MgrRender>("format request", type.typeName.size(),
                               [&type](MgrRender& op) { op.setType(type.typeName); });
}

void RemoteCpb::onGetData(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback)
{
    const bool queued = queueFromSender<RemoteGetDataResponse>(
        "data request", 0, [&callback](RemoteGetDataResponse& op) { op.setCallback(callback); });
    if (!queued) {
        // Nobody would answer it later.
        callback->ice_response(emptyClipboardData());
    }
}

void RemoteCpb::onSetData(ClipboardData& data)
{
    const std::size_t bytes = data.data.size();
    if (!queueFromSender<RemoteReceivedData>("clipboard chunk", bytes,
                                             [&data](RemoteReceivedData& op) { op.setBuffer(std::move(data)); })) {
        dropChunk(bytes);
    }
}

void RemoteCpb::dropChunk(std::size_t bytes)
{
    ++m_droppedChunks;
    m_droppedBytes += bytes;
    // One end per run of drops, queued outside the budget: it carries nothing, and without it the
    // waiting endpoints would take the chunks before the gap for a whole transfer's start.
    if (!m_endQueued.exchange(true)) {
        queue<RemoteEndTransfer>([](RemoteEndTransfer&) {});
    }
}

void RemoteCpb::endDroppedTransfer()
{
    m_endQueued = false;
    const std::size_t chunks = m_droppedChunks.exchange(0);
    const std::size_t bytes = m_droppedBytes.exchange(0);
    LOG_WARN("RemoteCpb::endDroppedTransfer: clipboard transfer of sender "
             << m_id << " ended: " << chunks << " of its chunks (" << bytes << " bytes) were dropped past the limit of "
             << m_budget->maxBytes() << " bytes waiting on its endpoint's thread");
    m_incoming.reset();
    handOn(emptyClipboardData());
}

void RemoteCpb::onSetFilter(const std::string& filter)
{
    queueFromSender<MgrSetFilter>("format filter", filter.size(),
                                  [&filter](MgrSetFilter& op) { op.setFilterString(filter); });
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
