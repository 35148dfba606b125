/*
 * Runs the Ice side of automation mode: a communicator, two loopback adapters and an application
 * object on each. The constructor prepares the gate, the guard and the adapters, but no adapter
 * accepts requests until enableReceiverApp has published its object and activated it. getEndpoint
 * then turns the stored proxies and the secret into text. Apart from this, start and wait form a
 * handshake over m_isAppConnected, a flag the application servants also test before they create
 * objects or stop the receiver.
 */
#include "IceAutomationControls.h"

#include "IceAppFactory.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/UUID.h>

#include <sstream>

namespace Receiver {

namespace {

Ice::PropertiesPtr automationProperties()
{
    Ice::PropertiesPtr properties = Ice::createProperties();
    properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    properties->setProperty("Ice.IPv6", "0");
    // More than one server thread: a controller that calls back while its callback is being
    // relayed, or while an earlier request of its own waits for the UI thread, is still served.
    properties->setProperty("Ice.ThreadPool.Server.Size", "1");
    properties->setProperty("Ice.ThreadPool.Server.SizeMax", "4");
    // A controller whose threads are all busy never answers the close of its connection; without
    // a bound the program's end waits the whole endpoint time-out for it.
    properties->setProperty("Ice.Override.CloseTimeout", "3000");
    return properties;
}

} // namespace

IceAutomationControls::IceAutomationControls(int callbackTimeoutMs, int proofTimeoutMs)
{
    try {
        // The gate is made first because both the guard and the communicator's initialization data
        // take it.
        m_gate = new OrvTelvane::AutomationConnectionGate(
            kMaxConnections, std::chrono::milliseconds(proofTimeoutMs > 0 ? proofTimeoutMs : kProofTimeoutMs));
        m_guard = std::make_shared<OrvTelvane::AutomationGuard>(OrvTelvane::AutomationGuard::makeSecret(),
                                                                callbackTimeoutMs, m_gate);
        Ice::InitializationData data;
        data.properties = automationProperties();
        // An observer can only be given to Ice at initialization, so it has to be set before the
        // call below.
        data.observer = m_gate;
        m_communicator = Ice::initialize(data);
        for (int i = 0; i < 2; ++i) {
            // Adapter names must be unique within a communicator; a fresh UUID for each keeps the
            // two apart.
            m_adapters.push_back(
                m_communicator->createObjectAdapterWithEndpoints(IceUtil::generateUUID(), "tcp -h 127.0.0.1"));
        }
    } catch (const Ice::Exception& exception) {
        LOG_ERROR("IceAutomationControls::IceAutomationControls: " << OrvTelvane::AutomationGuard::describe(exception));
        // The destructor does not run for an object whose constructor throws, so the communicator
        // is destroyed here. It is still null when the failure came before or inside
        // Ice::initialize.
        if (m_communicator) {
            m_communicator->destroy();
        }
        m_gate->stop();
        throw;
    } catch (...) {
        LOG_ERROR("IceAutomationControls::IceAutomationControls: Unresolved exception!");
        if (m_communicator) {
            m_communicator->destroy();
        }
        // The gate itself may be what could not be made, for instance when memory ran out.
        if (m_gate) {
            m_gate->stop();
        }
        throw;
    }
}

IceAutomationControls::~IceAutomationControls()
{
    try {
        // The order matters: deactivation turns new requests away, shutdown and waitForShutdown
        // let those in progress finish, and only then does destroy release the communicator. The
        // members that running servants use, such as the guard, still exist during the wait.
        for (const auto& adapter : m_adapters) {
            adapter->deactivate();
        }
        m_communicator->shutdown();
        m_communicator->waitForShutdown();
        m_communicator->destroy();
    } catch (const Ice::Exception& exception) {
        LOG_ERROR(
            "IceAutomationControls::~IceAutomationControls: " << OrvTelvane::AutomationGuard::describe(exception));
    } catch (...) {
        LOG_ERROR("IceAutomationControls::~IceAutomationControls: Unresolved exception!");
    }
    // Stopped after the communicator, which reports to the gate as its observer. Standing outside
    // the try, it also runs when a step above has thrown.
    m_gate->stop();
    m_proxies.clear();
    m_adapters.clear();
}

void IceAutomationControls::start()
{
    {
        // The flag changes under the lock that wait holds while it tests it. Otherwise the
        // notification could fall between a waiter's test and its sleep, and be lost.
        std::lock_guard<std::mutex> lock(m_monitor);
        m_isAppConnected = true;
    }
    m_startGate.notify_all();
}

void IceAutomationControls::wait()
{
    std::unique_lock<std::mutex> lock(m_monitor);
    // The predicate lets the wait return at once if start came first, and sends a spuriously woken
    // thread back to sleep.
    m_startGate.wait(lock, [] { return m_isAppConnected.load(); });
}

void IceAutomationControls::enableReceiverApp(IReceiverApplication* application)
{
    try {
        // Both are checked before anything is published, because the loop dereferences them for
        // each adapter.
        if (application == nullptr || OrvTelvane::IceAppFactory::getInstance() == nullptr) {
            throw Utilities::Exception("no application or no application factory");
        }
        // A repeated call thus replaces the proxies that getEndpoint lists instead of appending to
        // them.
        m_proxies.clear();
        for (const auto& adapter : m_adapters) {
            OrvTelvane::IIceAppPtr servant =
                OrvTelvane::IceAppFactory::getInstance()->createIceApp(adapter, *application, m_guard);
            // The identity is generated while publishing, so the proxy returned here is the way to
            // learn it.
            Ice::ObjectPrx object = m_guard->publish(adapter, servant);
            // Collocated, so it is answered before the adapter accepts connections; it carries the
            // secret like any caller's request.
            m_proxies.push_back(OrvTelvane::IIceAppPrx::checkedCast(object, m_guard->context()));
            adapter->activate();
        }
    } catch (const Ice::Exception& exception) {
        LOG_ERROR("IceAutomationControls::enableReceiverApp: " << OrvTelvane::AutomationGuard::describe(exception));
        throw;
    } catch (...) {
        LOG_ERROR("IceAutomationControls::enableReceiverApp: Unresolved exception!");
        throw;
    }
}

void IceAutomationControls::disableReceiverApp()
{
    try {
        // Only the adapters stop; the communicator and the proxies remain until the destructor.
        // Its second deactivation of the same adapters has no effect in Ice.
        for (const auto& adapter : m_adapters) {
            adapter->deactivate();
        }
    } catch (const Ice::Exception& exception) {
        LOG_ERROR("IceAutomationControls::disableReceiverApp: " << OrvTelvane::AutomationGuard::describe(exception));
        throw;
    } catch (...) {
        LOG_ERROR("IceAutomationControls::disableReceiverApp: Unresolved exception!");
        throw;
    }
}

std::string IceAutomationControls::getEndpoint()
{
    try {
        std::string text;
        for (const auto& proxy : m_proxies) {
            text += "TelvaneAutomation.Proxy=\"" + m_communicator->proxyToString(proxy) + "\"\n";
        }
        // The secret goes out only together with at least one proxy. With both adapters enabled
        // the text has three lines: two proxies, then the secret.
        if (!m_proxies.empty()) {
            text += std::string(OrvTelvane::AutomationGuard::kContextKey) + "=\"" + m_guard->secret() + "\"\n";
        }
        return text;
    } catch (const Ice::Exception& exception) {
        LOG_ERROR("IceAutomationControls::getEndpoint: " << OrvTelvane::AutomationGuard::describe(exception));
        throw;
    } catch (...) {
        LOG_ERROR("IceAutomationControls::getEndpoint: Unresolved exception!");
        throw;
    }
}

} // namespace Receiver
