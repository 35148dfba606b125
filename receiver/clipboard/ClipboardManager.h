#pragma once

#include "receiver/clipboard/ClipboardDeviceSessionIce.h"
#include "receiver/clipboard/IClipboard.h"

#include "utilities/CMutex/CSignal.h"

#include <IceUtil/Mutex.h>
#include <IceUtil/Shared.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The clipboard hub, one per process: it keeps which endpoint owns the clipboard content (the
// last that announced formats), announces the owner's formats, hands render requests to the
// owner and the rendered chunks to every endpoint that asked, and spreads format filters.
//
// Content moves between every pair of endpoints: an announcement reaches every endpoint but the
// announcer (the local clipboard and the other senders alike), a request is served by whichever
// endpoint owns the clipboard, and the owner's withdrawal reaches every other endpoint. A copy on
// one sender can thus be pasted on another.
//
// A transfer is what one render request asked for: only the endpoint that was asked to render
// (the transfer's source) may fill it, and only while some endpoint waits for it. A chunk from any
// other endpoint, or one that no waiting endpoint asked for, is dropped with a logged reason and
// changes nothing, so a sender that pushes unasked neither reaches another's paste nor blocks it.
//
// Threads: the routing slots run on the operation thread of the endpoint that spoke; addClipboard
// and enableClipboardEvents on the UI thread; slotDisable and slotDestroy on whichever thread
// disables or destroys a clipboard device session. Lock order: an endpoint's signal mutex,
// m_mutex (endpoints, owner, sinks), m_localMutex (local endpoint, its factory, the events flag).
// Endpoint operations called under them only queue work.
namespace OrvClipboard {

// Which local endpoint the hub builds.
enum OrvCpbType {
    CpbProxy = 0,
    CpbQt = 1,
    CpbQtDesktop = 2,
};

class ClipboardManager;
typedef std::function<IClipboardPtr(ClipboardManager*, bool)> LocalClipboardFactory;

class ClipboardManager : public IceUtil::Shared {
public:
    static ClipboardManager* Instance();
    // Drops the process's hub; for tests, with no endpoint working.
    static void destroy();

    ClipboardManager();
    ~ClipboardManager() override;
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Builds the local endpoint on first use and a remote endpoint over session.
    void addClipboard(const ClipboardDeviceSessionIcePtr& session, OrvCpbType kind);
    void addLocalClipboard(OrvCpbType kind);
    // Registers a non-local endpoint made elsewhere, its signals already connected.
    void registerEndpoint(const IClipboardPtr& endpoint);
    void initLocalClipboardFactory(OrvCpbType kind);
    // Sets the factory unless one is set (tests put a local endpoint of their own here).
    void initLocalClipboardFactory(LocalClipboardFactory factory);
    void initLocalClipboard();
    void enableClipboardEvents(bool enable);

    // The routing.
    void onUpdate(const std::vector<std::string>& types, std::shared_ptr<IClipboard> endpoint);
    void onRender(const std::string& type, std::shared_ptr<IClipboard> endpoint);
    void onSetData(const ClipboardData& data, std::shared_ptr<IClipboard> endpoint);
    void onSetFilter(const std::string& filter, const std::string& leaveOut);
    void onDisable(const std::string& id);
    void onDestroy(const std::string& id);

    OrvUtils::CSlot<ClipboardManager, const std::string&, std::shared_ptr<IClipboard>> slotRender;
    OrvUtils::CSlot<ClipboardManager, const std::vector<std::string>&, std::shared_ptr<IClipboard>> slotUpdate;
    OrvUtils::CSlot<ClipboardManager, const ClipboardData&, std::shared_ptr<IClipboard>> slotSetData;
    OrvUtils::CSlot<ClipboardManager, const std::string&> slotDestroy;
    OrvUtils::CSlot<ClipboardManager, const std::string&> slotDisable;
    OrvUtils::CSlot<ClipboardManager, const std::string&, const std::string&> slotSetFilter;

    // Inspection for tests and diagnostics.
    std::size_t clipboardCount();
    IClipboardPtr owner();
    IClipboardPtr localClipboard();

private:
    void resetSinks();
    // Logs why a chunk was not passed on: at WARN for the first of a run from one endpoint for one
    // reason, at DEBUG for the rest, so a sender that keeps pushing does not flood the log.
    void logDropped(const IClipboardPtr& endpoint, const char* reason);

    static std::atomic<ClipboardManager*> m_instance;
    static IceUtil::Mutex m_instanceMutex;

    IceUtil::Mutex m_mutex;
    std::vector<IClipboardPtr> m_clipboards;
    IClipboardPtr m_owner;
    std::vector<IClipboardPtr> m_sinks;
    // The endpoint asked to render for the sinks; null while nobody waits.
    IClipboardPtr m_source;
    bool m_transferInProgress = false;
    // The endpoint and reason of the last drop logged at WARN.
    const IClipboard* m_droppedFrom = nullptr;
    const char* m_droppedReason = nullptr;

    IceUtil::Mutex m_localMutex;
    IClipboardPtr m_localClipboard;
    bool m_eventsEnabled = false;
    LocalClipboardFactory m_localFactory;
};

typedef IceUtil::Handle<ClipboardManager> ClipboardManagerPtr;

// The endpoint factories; each connects the new endpoint's signals to manager's slots.
IClipboardPtr createLocalClipboard(ClipboardManager* manager, bool enabled);
// The loopback endpoint for another process's clipboard (ClipboardProxy); enabled is not applied.
IClipboardPtr createLocalClipboardProxy(ClipboardManager* manager, bool enabled);
IClipboardPtr createRemoteClipboard(ClipboardManager* manager, const ClipboardDeviceSessionIcePtr& session);
IClipboardPtr createRemoteClipboardProxy(ClipboardManager* manager);
// Connects the signals of an endpoint made elsewhere (the local one given by a factory of tests).
void connectToManager(ClipboardManager* manager, IClipboard& endpoint, bool withFilter);

} // namespace OrvClipboard
