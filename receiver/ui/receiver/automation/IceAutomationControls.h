#pragma once

#include "AutomationGuard.h"

#include "receiver/shell/AutomationControls.h"

#include "IceTelvaneTypeInfo.h"

#include <Ice/Ice.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Receiver {

// Automation mode: a communicator of its own with two object adapters on 127.0.0.1 (system-chosen
// ports), one application object on each, the endpoint text that hands their proxies and the run's
// secret to the controller, and the start gate that holds the shell until the controller's Start.
//
// Both adapters serve plain TCP behind the secret check: Ice's anonymous TLS cannot be set up
// against this system's TLS library (it refuses the anonymous cipher suites), and it would not
// tell who is calling anyway; the secret, readable by this user alone, does.
//
// Threads: constructed, enabled and waited on by the main thread at start-up; start() on the
// communicator's server threads; disabled and destroyed by the shutdown thread. The destructor
// waits until every automation request in progress has finished.
class IceAutomationControls : public AutomationControls {
public:
    // A controller opens a connection or two per object; more than this many at once is someone
    // else's, and past it the connections that have not shown the secret are closed.
    static constexpr std::size_t kMaxConnections = 32;
    // How long an incoming connection may stay open without a call that carries the secret.
    static constexpr int kProofTimeoutMs = 5000;

    // callbackTimeoutMs bounds every call to a controller's callback; proofTimeoutMs (0 for
    // kProofTimeoutMs) how long a connection may go without showing the secret. Throws what made
    // the communicator or an adapter fail, after an ERROR line.
    explicit IceAutomationControls(int callbackTimeoutMs = 10000, int proofTimeoutMs = 0);
    ~IceAutomationControls() override;
    IceAutomationControls(const IceAutomationControls&) = delete;
    IceAutomationControls& operator=(const IceAutomationControls&) = delete;

    void start() override;
    void wait() override;
    void enableReceiverApp(IReceiverApplication* application) override;
    void disableReceiverApp() override;
    // One line per application object, "TelvaneAutomation.Proxy=" and the quoted proxy, then
    // "TelvaneAutomation.Secret=" and the quoted secret; empty before enableReceiverApp.
    std::string getEndpoint() override;

    // For tests: the guard the objects check calls against.
    OrvTelvane::AutomationGuardPtr guard() const { return m_guard; }
    // For tests: the gate that holds the adapters' connections.
    const OrvTelvane::AutomationConnectionGate& gate() const { return *m_gate; }

private:
    OrvTelvane::AutomationConnectionGatePtr m_gate;
    Ice::CommunicatorPtr m_communicator;
    std::mutex m_monitor;
    std::condition_variable m_startGate;
    std::vector<OrvTelvane::IIceAppPrx> m_proxies;
    std::vector<Ice::ObjectAdapterPtr> m_adapters;
    OrvTelvane::AutomationGuardPtr m_guard;
};

} // namespace Receiver
