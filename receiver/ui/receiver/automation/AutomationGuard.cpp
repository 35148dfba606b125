/*
 * Protects automation servants with a secret that each request must carry in its context. publish
 * wraps a servant in an interceptor; for each request the interceptor asks admits, reports the
 * connection through proven, and only then dispatches to the servant. context builds the entry
 * that admits looks for, so a caller inside the process passes the same check.
 */
#include "AutomationGuard.h"

#include "IceTelvaneTypeInfo.h"

#include "utilities/Log/LogStream.h"

#include <cstdint>
#include <iomanip>
#include <random>
#include <sstream>

namespace OrvTelvane {

namespace {

// Refuses, before the servant sees it, every call that does not carry the run's secret.
class SecretCheck : public Ice::DispatchInterceptor {
public:
    SecretCheck(Ice::ObjectPtr servant, const AutomationGuard& guard) : m_servant(std::move(servant)), m_guard(guard) {}

    bool dispatch(Ice::Request& request) override
    {
        const Ice::Current& current = request.getCurrent();
        if (!m_guard.admits(current)) {
            LOG_WARN("refused " << current.operation
                                << " on an automation object: the call does not carry the run's secret");
            // Throwing ends the dispatch here, so the servant is not run and the connection is not
            // reported as proven.
            throw IIceNotAuthorizedException();
        }
        m_guard.proven(current);
        return m_servant->ice_dispatch(request);
    }

private:
    Ice::ObjectPtr m_servant;
    // The guard outlives the adapters: the automation controls destroy the communicator first.
    const AutomationGuard& m_guard;
};

} // namespace

// Zero and negative time-outs become 10000 ms. A value such as -1 would otherwise reach Ice
// through bounded, where it means no time-out at all.
AutomationGuard::AutomationGuard(std::string secret, int callbackTimeoutMs, AutomationConnectionGatePtr gate)
    : m_secret(std::move(secret)), m_callbackTimeoutMs(callbackTimeoutMs > 0 ? callbackTimeoutMs : 10000),
      m_gate(std::move(gate))
{
}

AutomationGuard::~AutomationGuard()
{
    // The volatile writes keep the compiler from dropping stores to memory that is about to be
    // freed.
    for (char& c : m_secret) {
        volatile char* wiped = &c;
        *wiped = 0;
    }
}

std::string AutomationGuard::describe(const Ice::Exception& exception)
{
    std::ostringstream text;
    text << exception;
    return text.str();
}

std::string AutomationGuard::makeSecret()
{
    std::random_device device("/dev/urandom");
    std::ostringstream text;
    for (int i = 0; i < 8; ++i) {
        // Each 32-bit draw is padded to eight digits, so 0x2a gives 0000002a and the length stays
        // 64. The width applies to one insertion only, hence setw in every round.
        text << std::hex << std::setw(8) << std::setfill('0') << static_cast<std::uint32_t>(device());
    }
    return text.str();
}

Ice::Context AutomationGuard::context() const
{
    Ice::Context context;
    context[kContextKey] = m_secret;
    return context;
}

bool AutomationGuard::admits(const Ice::Current& current) const
{
    const auto offered = current.ctx.find(kContextKey);
    // The size test keeps the loop below inside both texts, and an empty secret admits nobody, not
    // even a caller that offers an empty text.
    if (offered == current.ctx.end() || offered->second.size() != m_secret.size() || m_secret.empty()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < m_secret.size(); ++i) {
        // A differing bit stays set through later rounds: 'a' against 'c' leaves 2, so the result
        // cannot return to zero.
        difference |= static_cast<unsigned char>(offered->second[i] ^ m_secret[i]);
    }
    return difference == 0;
}

void AutomationGuard::proven(const Ice::Current& current) const
{
    if (m_gate) {
        m_gate->prove(current.con);
    }
}

Ice::ObjectPrx AutomationGuard::publish(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPtr& servant) const
{
    if (!adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    if (!servant) {
        // As the adapter itself would refuse it.
        throw Ice::IllegalServantException(__FILE__, __LINE__, "cannot add null servant to Object Adapter");
    }
    // The interceptor holds a counted pointer to the servant, so the adapter's reference to the
    // interceptor keeps both alive.
    return adapter->addWithUUID(new SecretCheck(servant, *this));
}

} // namespace OrvTelvane
