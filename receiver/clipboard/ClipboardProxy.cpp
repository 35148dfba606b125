/*
 * Bridges the clipboard hub and a client process over a private Ice communicator. The hub's calls
 * run straight through to the servant in m_proxy on the caller's thread, while the client's calls
 * come out of the servant's signals and are turned by forward into operations on m_thread. Both
 * directions depend on initIce having succeeded: with a null m_proxy, the hub calls that need it
 * throw. Objects have to be made through create, since forward finds its owner through the shared
 * pointer.
 */
#include "receiver/clipboard/ClipboardProxy.h"

#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/ManagerOperations.h"
#include "utilities/Exception.h"
#include "utilities/Log/IceMessageLogger.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Thread.h>
#include <IceUtil/UUID.h>

namespace OrvClipboard {

// The private constructor rules out std::make_shared. Wrapping the object in a shared_ptr also
// fills the weak reference that forward locks; until then forward drops whatever arrives.
std::shared_ptr<ClipboardProxy> ClipboardProxy::create(const std::string& secretFolder)
{
    return std::shared_ptr<ClipboardProxy>(new ClipboardProxy(secretFolder));
}

ClipboardProxy::ClipboardProxy(const std::string& secretFolder)
    : slotUpdate(this, &ClipboardProxy::forwardUpdate), slotSetData(this, &ClipboardProxy::forwardSetData),
      slotRender(this, &ClipboardProxy::forwardRender), slotSetFilter(this, &ClipboardProxy::forwardSetFilter)
{
    // The thread runs before the servant can be reached, so no call of the client finds none.
    m_thread = std::make_shared<AsyncOperationThread>(*this);
    IceUtil::ThreadControl::yield();
    initIce(secretFolder);
}

// An Ice or secret file error ends here, so the endpoint is still built, with m_proxy null. A
// communicator or adapter made before the error stays in its member for the destructor to destroy.
void ClipboardProxy::initIce(const std::string& secretFolder)
{
    try {
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        // No idle time-outs, and one serialised dispatch thread each way: the client's calls
        // stay in order.
        static const char* const kProperties[][2] = {
            {"Ice.ACM.Client.Timeout", "0"},         {"Ice.ACM.Server.Timeout", "0"},
            {"Ice.ThreadPool.Client.Size", "1"},     {"Ice.ThreadPool.Client.SizeMax", "1"},
            {"Ice.ThreadPool.Client.SizeWarn", "0"}, {"Ice.ThreadPool.Client.Serialize", "1"},
            {"Ice.ThreadPool.Server.Size", "1"},     {"Ice.ThreadPool.Server.SizeMax", "1"},
            {"Ice.ThreadPool.Server.SizeWarn", "0"}, {"Ice.ThreadPool.Server.Serialize", "1"},
        };
        for (const auto& property : kProperties) {
            init.properties->setProperty(property[0], property[1]);
        }
        init.logger = new Utilities::IceMessageLogger();
        // Ice reads its properties and logger from init while it builds the communicator, so both
        // have to be complete before this call.
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapterWithEndpoints(IceUtil::generateUUID(), "tcp -h 127.0.0.1 -p 0");
        m_proxy = new ClipboardProxyIce(m_communicator, m_adapter, secretFolder);
        m_proxy->signalUpdate.connect(slotUpdate);
        m_proxy->signalSetData.connect(slotSetData);
        m_proxy->signalRender.connect(slotRender);
        m_proxy->signalSetFilter.connect(slotSetFilter);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxy::initIce " << ex);
        m_proxy = nullptr;
    } catch (const Utilities::Exception& ex) {
        // The secret file could not be made safely: no client could prove itself.
        LOG_ERROR("ClipboardProxy::initIce " << ex.what());
        m_proxy = nullptr;
    }
}

// removeServant makes the servant let go of the object behind m_proxy; without it the two would
// hold each other and never be freed. Destroying the adapter then waits for calls still being
// dispatched, so none can emit into this object's slots once its members are gone.
ClipboardProxy::~ClipboardProxy()
{
    stop();
    if (m_proxy) {
        m_proxy->removeServant();
    }
    try {
        if (m_adapter) {
            m_adapter->destroy();
        }
        if (m_communicator) {
            m_communicator->destroy();
        }
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardProxy::~ClipboardProxy " << ex);
    }
    m_proxy = nullptr;
}

void ClipboardProxy::stop()
{
    if (m_thread) {
        m_thread->stop();
    }
}

std::string ClipboardProxy::getProxyString() const
{
    if (!m_proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_proxy->getProxyString();
}

// The flag is tested before the servant, so a disabled endpoint drops the announcement quietly
// even after a failed set-up, where an enabled one throws. render and setData keep the same order.
void ClipboardProxy::update(const std::vector<std::string>& types)
{
    if (m_enabled) {
        if (!m_proxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_proxy->update(types);
    }
}

void ClipboardProxy::render(const std::string& type)
{
    if (m_enabled) {
        if (!m_proxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_proxy->render(type);
    }
}

// Unlike update, render and setData, this ignores m_enabled, so a filter is passed on even while
// the endpoint is disabled.
void ClipboardProxy::setFilter(const std::string& filter)
{
    if (!m_proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    m_proxy->setFilter(filter);
}

// kChunkBytes is 0x40000, or 262,144 bytes, a quarter of Ice's default message limit of 1 MB.
// m_enabled is read once, so disabling the endpoint midway does not cut this call short.
void ClipboardProxy::setData(const ClipboardData& data)
{
    if (!m_enabled) {
        return;
    }
    if (!m_proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // The servant logs a chunk that fails and returns, so the next chunk is still sent.
    Utilities::ClipboardUtilities::forEachChunk(data, kChunkBytes, false,
                                                [this](ClipboardData& chunk) { m_proxy->setData(chunk); });
}

// Runs on the thread that emits the signal, with the servant's mutex held. Only queueing here
// keeps the hub's routing and its locks out of that mutex.
template <typename Operation, typename Fill> void ClipboardProxy::forward(Fill fill)
{
    // A call that arrives while the endpoint is being destroyed finds no owner and is dropped.
    const std::shared_ptr<ClipboardProxy> self = weak_from_this().lock();
    if (!self) {
        return;
    }
    auto op = std::make_shared<Operation>(self);
    // Filling comes before scheduling, as the thread may take the operation at once. It also ends
    // before this function returns, which is why the callers' lambdas may capture their arguments
    // by reference.
    fill(*op);
    m_thread->schedule(op);
}

void ClipboardProxy::forwardUpdate(const std::vector<std::string>& types)
{
    forward<MgrUpdate>([&types](MgrUpdate& op) { op.setTypes(types); });
}

void ClipboardProxy::forwardSetData(const ClipboardData& data)
{
    forward<MgrSetData>([&data](MgrSetData& op) { op.setBuffer(data); });
}

void ClipboardProxy::forwardRender(const std::string& type)
{
    forward<MgrRender>([&type](MgrRender& op) { op.setType(type); });
}

void ClipboardProxy::forwardSetFilter(const std::string& filter)
{
    forward<MgrSetFilter>([&filter](MgrSetFilter& op) { op.setFilterString(filter); });
}

} // namespace OrvClipboard
