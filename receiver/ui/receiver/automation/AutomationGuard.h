#pragma once

#include "AutomationConnectionGate.h"

#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace OrvTelvane {

// What every automation object shares: the run's secret, which every call must carry in its
// request context under kContextKey (the endpoint file, readable by this user alone, hands it to
// the controller), and the invocation time-out of the calls to the controller's callbacks.
//
// Threads: immutable after construction; any thread.
class AutomationGuard {
public:
    static constexpr const char* kContextKey = "TelvaneAutomation.Secret";

    // With a gate, every call that carries the secret marks its connection as the owner's there.
    AutomationGuard(std::string secret, int callbackTimeoutMs, AutomationConnectionGatePtr gate = nullptr);
    ~AutomationGuard();
    AutomationGuard(const AutomationGuard&) = delete;
    AutomationGuard& operator=(const AutomationGuard&) = delete;

    // The exception as Ice prints it, for log lines.
    static std::string describe(const Ice::Exception& exception);

    // 32 bytes from the system's random device, as 64 hexadecimal digits.
    static std::string makeSecret();

    const std::string& secret() const { return m_secret; }
    int callbackTimeoutMs() const { return m_callbackTimeoutMs; }
    // The context a collocated call of the receiver's own makes to pass the check.
    Ice::Context context() const;
    // Whether the call carries the secret; compared in time that does not depend on where the
    // texts differ.
    bool admits(const Ice::Current& current) const;
    // The call was admitted: its connection has shown the secret.
    void proven(const Ice::Current& current) const;

    // Adds the servant to the adapter under a fresh UUID identity behind the secret check.
    Ice::ObjectPrx publish(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPtr& servant) const;

    // A callback proxy whose every call gives up after the time-out, so that a controller that does
    // not answer holds the calling thread no longer than that.
    template <typename Proxy> Proxy bounded(const Proxy& proxy) const
    {
        return proxy ? Proxy::uncheckedCast(proxy->ice_invocationTimeout(m_callbackTimeoutMs)) : proxy;
    }

private:
    std::string m_secret;
    int m_callbackTimeoutMs;
    AutomationConnectionGatePtr m_gate;
};

using AutomationGuardPtr = std::shared_ptr<const AutomationGuard>;

} // namespace OrvTelvane
