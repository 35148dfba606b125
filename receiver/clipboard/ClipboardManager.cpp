#include "receiver/clipboard/ClipboardManager.h"

#include "receiver/clipboard/ClipboardProxy.h"
#include "receiver/clipboard/LocalQtClipboard.h"
#include "receiver/clipboard/NullCpb.h"
#include "receiver/clipboard/RemoteCpb.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>

namespace OrvClipboard {

std::atomic<ClipboardManager*> ClipboardManager::m_instance{nullptr};
IceUtil::Mutex ClipboardManager::m_instanceMutex;

ClipboardManager* ClipboardManager::Instance()
{
    ClipboardManager* instance = m_instance.load();
    if (instance != nullptr) {
        return instance;
    }
    IceUtil::Mutex::Lock lock(m_instanceMutex);
    if (m_instance.load() == nullptr) {
        ClipboardManager* made = new ClipboardManager();
        made->__incRef();
        m_instance = made;
    }
    return m_instance.load();
}

void ClipboardManager::destroy()
{
    IceUtil::Mutex::Lock lock(m_instanceMutex);
    ClipboardManager* instance = m_instance.exchange(nullptr);
    if (instance != nullptr) {
        instance->__decRef();
    }
}

ClipboardManager::ClipboardManager()
    : slotRender(this, &ClipboardManager::onRender), slotUpdate(this, &ClipboardManager::onUpdate),
      slotSetData(this, &ClipboardManager::onSetData), slotDestroy(this, &ClipboardManager::onDestroy),
      slotDisable(this, &ClipboardManager::onDisable), slotSetFilter(this, &ClipboardManager::onSetFilter)
{
}

ClipboardManager::~ClipboardManager()
{
    // Disconnected before the endpoints go, so none of their threads reaches a half-gone hub.
    slotRender.disconnectAll();
    slotUpdate.disconnectAll();
    slotSetData.disconnectAll();
    slotDestroy.disconnectAll();
    slotDisable.disconnectAll();
    slotSetFilter.disconnectAll();
}

void ClipboardManager::addClipboard(const ClipboardDeviceSessionIcePtr& session, OrvCpbType kind)
{
    initLocalClipboardFactory(kind);
    initLocalClipboard();
    const IClipboardPtr remote = createRemoteClipboard(this, session);
    IceUtil::Mutex::Lock lock(m_mutex);
    m_clipboards.push_back(remote);
}

void ClipboardManager::registerEndpoint(const IClipboardPtr& endpoint)
{
    IceUtil::Mutex::Lock lock(m_mutex);
    m_clipboards.push_back(endpoint);
}

void ClipboardManager::addLocalClipboard(OrvCpbType kind)
{
    initLocalClipboardFactory(kind);
    initLocalClipboard();
}

void ClipboardManager::initLocalClipboardFactory(OrvCpbType kind)
{
    switch (kind) {
    case CpbQt:
    case CpbQtDesktop:
        initLocalClipboardFactory(LocalClipboardFactory(&createLocalClipboard));
        break;
    case CpbProxy:
        // The desktop clipboard of another process of this user, over loopback; the receiver's
        // own clipboard sessions never ask for it.
        initLocalClipboardFactory(LocalClipboardFactory(&createLocalClipboardProxy));
        break;
    default:
        break;
    }
}

void ClipboardManager::initLocalClipboardFactory(LocalClipboardFactory factory)
{
    IceUtil::Mutex::Lock lock(m_localMutex);
    if (!m_localFactory) {
        m_localFactory = std::move(factory);
    }
}

void ClipboardManager::initLocalClipboard()
{
    IceUtil::Mutex::Lock lock(m_localMutex);
    if (!m_localClipboard && m_localFactory) {
        m_localClipboard = m_localFactory(this, m_eventsEnabled);
    }
}

void ClipboardManager::enableClipboardEvents(bool enable)
{
    LOG_DEBUG("ClipboardManager::enableClipboardEvents(" << (enable ? 1 : 0) << ")");
    IceUtil::Mutex::Lock lock(m_localMutex);
    m_eventsEnabled = enable;
    if (m_localClipboard) {
        m_localClipboard->setClipboardEnabled(enable);
    }
}

void ClipboardManager::onUpdate(const std::vector<std::string>& types, std::shared_ptr<IClipboard> endpoint)
{
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        m_owner = endpoint;
        resetSinks();
        // Every other sender hears the new formats, whoever announced them.
        for (const IClipboardPtr& clipboard : m_clipboards) {
            if (clipboard->getId() != endpoint->getId()) {
                clipboard->update(types);
            }
        }
    }
    IceUtil::Mutex::Lock lock(m_localMutex);
    if (m_localClipboard && m_localClipboard != endpoint) {
        m_localClipboard->update(types);
    }
}

void ClipboardManager::onRender(const std::string& type, std::shared_ptr<IClipboard> endpoint)
{
    IceUtil::Mutex::Lock lock(m_mutex);
    // Whichever endpoint owns the clipboard serves the request, the local one or a sender.
    if (m_owner && m_owner->isClipboardEnabled() && !m_transferInProgress) {
        if (m_sinks.empty()) {
            m_source = m_owner;
            m_owner->render(type);
        }
        m_sinks.push_back(endpoint);
        return;
    }
    endpoint->setData(emptyClipboardData());
}

void ClipboardManager::onSetData(const ClipboardData& data, std::shared_ptr<IClipboard> endpoint)
{
    IceUtil::Mutex::Lock lock(m_mutex);
    if (m_sinks.empty()) {
        logDropped(endpoint, "no transfer asked for it");
        return;
    }
    if (!endpoint || endpoint != m_source) {
        logDropped(endpoint, "the transfer under way is another endpoint's");
        return;
    }
    m_droppedFrom = nullptr;
    for (const IClipboardPtr& sink : m_sinks) {
        sink->setData(data);
    }
    if (data.sizeRemaining == 0) {
        m_sinks.clear();
        m_source.reset();
        m_transferInProgress = false;
    } else {
        m_transferInProgress = true;
    }
}

void ClipboardManager::logDropped(const IClipboardPtr& endpoint, const char* reason)
{
    const std::string from = endpoint ? endpoint->getId() : std::string("an unknown endpoint");
    const std::string source = m_source ? m_source->getId() : std::string("none");
    if (endpoint.get() == m_droppedFrom && reason == m_droppedReason) {
        LOG_DEBUG("chunk from " << from << " dropped: " << reason);
        return;
    }
    m_droppedFrom = endpoint.get();
    m_droppedReason = reason;
    LOG_WARN("clipboard chunk from " << from << " dropped: " << reason << " (source of the transfer: " << source
                                     << ")");
}

void ClipboardManager::onSetFilter(const std::string& filter, const std::string& leaveOut)
{
    IceUtil::Mutex::Lock lock(m_mutex);
    for (const IClipboardPtr& clipboard : m_clipboards) {
        if (clipboard->getId() != leaveOut) {
            clipboard->setFilter(filter);
        }
    }
    IceUtil::Mutex::Lock localLock(m_localMutex);
    if (m_localClipboard && m_localClipboard->getId() != leaveOut) {
        m_localClipboard->setFilter(filter);
    }
}

void ClipboardManager::onDisable(const std::string& id)
{
    IceUtil::Mutex::Lock lock(m_mutex);
    IceUtil::Mutex::Lock localLock(m_localMutex);
    if (m_owner && m_owner->getId() == id) {
        // Every endpoint that heard the owner's formats learns that nothing is on offer now.
        const std::vector<std::string> none;
        for (const IClipboardPtr& clipboard : m_clipboards) {
            if (clipboard->getId() != m_owner->getId()) {
                clipboard->update(none);
            }
        }
        if (m_localClipboard && m_localClipboard != m_owner) {
            m_localClipboard->update(none);
        }
        m_owner.reset();
    }
    resetSinks();
}

void ClipboardManager::onDestroy(const std::string& id)
{
    onDisable(id);
    IClipboardPtr removed;
    IClipboardPtr local;
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        const auto found = std::find_if(m_clipboards.begin(), m_clipboards.end(),
                                        [&id](const IClipboardPtr& clipboard) { return clipboard->getId() == id; });
        if (found != m_clipboards.end()) {
            removed = *found;
            m_clipboards.erase(found);
        }
        if (m_clipboards.empty()) {
            m_owner.reset();
            m_sinks.clear();
            m_source.reset();
            IceUtil::Mutex::Lock localLock(m_localMutex);
            local.swap(m_localClipboard);
            m_localFactory = nullptr;
        }
    }
    // Released here, outside the hub's locks: the last reference may stop an operation thread.
}

void ClipboardManager::resetSinks()
{
    for (const IClipboardPtr& sink : m_sinks) {
        sink->setData(emptyClipboardData());
    }
    m_sinks.clear();
    m_source.reset();
    // The transfer is abandoned with its sinks; left set, the flag would refuse every later
    // request once a sender stopped halfway.
    m_transferInProgress = false;
}

std::size_t ClipboardManager::clipboardCount()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    return m_clipboards.size();
}

IClipboardPtr ClipboardManager::owner()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    return m_owner;
}

IClipboardPtr ClipboardManager::localClipboard()
{
    IceUtil::Mutex::Lock lock(m_localMutex);
    return m_localClipboard;
}

void connectToManager(ClipboardManager* manager, IClipboard& endpoint, bool withFilter)
{
    endpoint.signalRender.connect(manager->slotRender);
    endpoint.signalUpdate.connect(manager->slotUpdate);
    endpoint.signalSetData.connect(manager->slotSetData);
    if (withFilter) {
        endpoint.signalSetFilter.connect(manager->slotSetFilter);
    }
}

IClipboardPtr createLocalClipboard(ClipboardManager* manager, bool enabled)
{
    const std::shared_ptr<LocalQtClipboard> local = LocalQtClipboard::create();
    connectToManager(manager, *local, false);
    local->setClipboardEnabled(enabled);
    return local;
}

IClipboardPtr createLocalClipboardProxy(ClipboardManager* manager, bool)
{
    // Enabled from the start, whatever the hub's events flag.
    const std::shared_ptr<ClipboardProxy> proxy = ClipboardProxy::create();
    connectToManager(manager, *proxy, false);
    return proxy;
}

IClipboardPtr createRemoteClipboard(ClipboardManager* manager, const ClipboardDeviceSessionIcePtr& session)
{
    const std::shared_ptr<RemoteCpb> remote = RemoteCpb::create(session, manager);
    connectToManager(manager, *remote, true);
    return remote;
}

IClipboardPtr createRemoteClipboardProxy(ClipboardManager*)
{
    return std::make_shared<NullCpb>();
}

} // namespace OrvClipboard
