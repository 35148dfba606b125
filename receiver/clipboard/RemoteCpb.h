#pragma once

#include "receiver/clipboard/AsyncOperationThread.h"
#include "receiver/clipboard/ClipboardChunkCount.h"
#include "receiver/clipboard/ClipboardDeviceSessionIce.h"
#include "receiver/clipboard/ClipboardQueueBudget.h"
#include "receiver/clipboard/IClipboard.h"

#include "utilities/CMutex/CSignal.h"

#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The endpoint of one sender's clipboard, over its clipboard device session. The hub's calls
// become calls to the sender, made in order on the endpoint's own operation thread, so a slow or
// dead sender holds up nobody else; the sender's calls (the session's signals) become the hub
// operations. Data to a sender of clipboard interface 1 or more is pushed in chunks of at most
// 0x40000 bytes; a sender of interface 0 (and any sender before it answered) fetches it from a
// queue, and its own data is fetched chunk by chunk.
//
// Each render request of the hub is numbered. The sender's chunks carry no transfer of their own,
// so a chunk is tied to one by its count: a chunk that continues the count of the transfer under
// way belongs to it, any other starts a transfer, which answers the newest request whose format
// the sender was sent. Only chunks of the newest request reach the hub; a chunk of an older
// transfer (still on its way when the user copied anew) neither starts nor ends the newer one.
// A fetch checks each chunk against its size and the transfer's count and total (at most the
// content limit), hands it on at once, and ends the transfer with the empty ClipboardData and a
// logged reason at the first chunk that does not fit, or when a newer request replaces it.
//
// What the sender's calls queue on the operation thread (its announcements, requests, filters,
// fetches and pushed chunks) holds at most the queue budget's bytes, each call charged with what
// its copy holds in memory (an announcement per name as well as per byte, and at most
// kMaxAnnouncedTypes names): a sender whose fetches keep the thread waiting cannot pile up its
// pushes behind them. A call past the budget is dropped with
// a WARN line (a fetch is answered at once with the empty ClipboardData); a dropped chunk also ends
// the transfer it belonged to, once the thread reaches the place where it would have run.
// The other endpoints' announcements, which the hub hands to every endpoint, wait here one at a
// time: a newer one replaces the one not yet sent (it would only have been followed by it), so a
// sender whose thread is held keeps one copy however often the others announce.
//
// Threads: the hub's callers (update, render, setData, setFilter: they queue and return), the
// session's emitting threads (the slots: they queue and return), the operation thread. Lock
// order: the hub's lock, then m_monitor; the hub's lock, then m_unsentLock, then the waiting
// announcement's own. Owned by std::shared_ptr (create); the last reference
// may go on the operation thread, which then is left to end on its own.
namespace OrvClipboard {

class ClipboardManager;
class RemoteUpdate;

class RemoteCpb : public IClipboard, public std::enable_shared_from_this<RemoteCpb> {
public:
    static constexpr int kChunkSize = 0x40000;
    static constexpr int kDefaultFetchWaitMs = 4000;
    // The most format names one announcement of a sender may carry: a desktop clipboard offers
    // a few dozen at most (this receiver reads two of them).
    static constexpr std::size_t kMaxAnnouncedTypes = 1024;
    // A whole content of the largest size a joiner takes, with room for the operations' own cost.
    static constexpr std::size_t kDefaultMaxQueuedBytes =
        ClipboardChunkCount::kDefaultMaxContentBytes + ClipboardChunkCount::kDefaultMaxContentBytes / 8;

    // Connects the session's signals to the new endpoint and to manager's lifecycle slots.
    static std::shared_ptr<RemoteCpb> create(const ClipboardDeviceSessionIcePtr& session, ClipboardManager* manager);
    ~RemoteCpb() override;

    void update(const std::vector<std::string>& types) override;
    void setData(const ClipboardData& data) override;
    void render(const std::string& type) override;
    void setFilter(const std::string& filter) override;
    const std::string& getId() override { return m_id; }
    void stop() override;
    void lock() override {}
    void unlock() override {}
    bool isClipboardEnabled() const override { return m_enabled; }
    void setClipboardEnabled(bool) override {}
    std::string getProxyString() const override { return std::string(); }
    void setProxyString(const std::string&) override {}

    // How long a pulling sender's fetch waits for data (test settings shorten it).
    void setFetchWaitMs(int waitMs) { m_fetchWaitMs = waitMs; }
    // The largest content fetched from a pulling sender (the local endpoint's limit).
    void setMaxContentBytes(std::size_t maxContentBytes) { m_maxContentBytes = maxContentBytes; }
    // The most bytes the sender's calls may have waiting on the operation thread.
    void setMaxQueuedBytes(std::size_t maxQueuedBytes) { m_budget->setMaxBytes(maxQueuedBytes); }
    std::size_t queuedBytes() const { return m_budget->queuedBytes(); }
    int interfaceVersion() const { return m_interfaceVersion; }
    // The render requests the hub made so far.
    unsigned requests() const { return m_asked; }
    std::size_t pendingChunks();

    // The work of the remote operations, on the operation thread.
    void pushData(const ClipboardData& data);
    void selectFormat(const std::string& type, unsigned request);
    void fetchData(unsigned request);
    // Ties a chunk of the sender to its transfer and hands it to the hub if that answers the
    // newest request.
    void handOn(const ClipboardData& chunk);
    void answerFetch(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback);
    void queryInterfaceVersion();
    // Ends the transfer whose chunks were dropped past the queue budget, where they would have run.
    void endDroppedTransfer();
    const ClipboardDeviceSessionIcePtr& session() const { return m_session; }

    OrvUtils::CSlot<RemoteCpb, const std::vector<std::string>&> slotSetTypes;
    OrvUtils::CSlot<RemoteCpb, const ClipboardTypeInfo&> slotSelectType;
    OrvUtils::CSlot<RemoteCpb, const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr&> slotGetData;
    OrvUtils::CSlot<RemoteCpb, ClipboardData&> slotSetData;
    OrvUtils::CSlot<RemoteCpb, const std::string&> slotSetFilter;
    OrvUtils::CSlot<RemoteCpb, int> slotSetChunkSize;
    OrvUtils::CSlot<RemoteCpb> slotEnable;
    OrvUtils::CSlot<RemoteCpb, const std::string&> slotDisable;

private:
    explicit RemoteCpb(const ClipboardDeviceSessionIcePtr& session);

    void onSetTypes(const std::vector<std::string>& types);
    void onSelectType(const ClipboardTypeInfo& type);
    void onGetData(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback);
    // Takes the chunk's bytes over.
    void onSetData(ClipboardData& data);
    void onSetFilter(const std::string& filter);
    void onSetChunkSize(int size);
    void onEnable();
    void onDisable(const std::string& id);
    void disconnectSlots();
    // Queues a new Op holding this endpoint, filled by setup; null when the endpoint is going.
    template <typename Op, typename Setup> std::shared_ptr<Op> queue(Setup setup);
    // The same for a call of the sender, whose payload is bytes: false, with nothing queued, when
    // the endpoint is going or the queue budget cannot hold it (with a WARN line naming what).
    template <typename Op, typename Setup> bool queueFromSender(const char* what, std::size_t bytes, Setup setup);
    void dropChunk(std::size_t bytes);
    void clearPending();

    ClipboardDeviceSessionIcePtr m_session;
    const int m_chunkSize = kChunkSize;
    std::string m_id;
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_interfaceVersion{0};
    std::atomic<int> m_fetchWaitMs{kDefaultFetchWaitMs};
    std::atomic<std::size_t> m_maxContentBytes;
    std::atomic<bool> m_stopping{false};
    // The newest render request; bumped by render under the hub's lock.
    std::atomic<unsigned> m_asked{0};
    // On the operation thread only: the newest request sent to the sender, the count of the
    // sender's transfer under way, the request it answers, and the last request whose dropped
    // chunks were logged.
    unsigned m_selected = 0;
    ClipboardChunkCount m_incoming;
    unsigned m_incomingRequest = 0;
    unsigned m_staleLogged = 0;
    std::deque<ClipboardData> m_pending;
    IceUtil::Monitor<IceUtil::Mutex> m_monitor;
    // Shared with the operations charged to it, which give their bytes back as they go.
    std::shared_ptr<ClipboardQueueBudget> m_budget = std::make_shared<ClipboardQueueBudget>(kDefaultMaxQueuedBytes);
    // Set by the first refusal of a run of them (whose WARN line it stands for), cleared by the
    // next call the budget holds.
    std::atomic<bool> m_refusing{false};
    // The same for announcements past kMaxAnnouncedTypes.
    std::atomic<bool> m_refusingTypes{false};
    // Chunks dropped since the last end of a transfer, and whether that end is queued.
    std::atomic<std::size_t> m_droppedChunks{0};
    std::atomic<std::size_t> m_droppedBytes{0};
    std::atomic<bool> m_endQueued{false};
    // The announcement of the other endpoints' formats not yet sent, which a newer one replaces
    // (weak: the operation holds this endpoint).
    std::mutex m_unsentLock;
    std::weak_ptr<RemoteUpdate> m_unsentUpdate;
    std::shared_ptr<AsyncOperationThread> m_thread;
};

} // namespace OrvClipboard
