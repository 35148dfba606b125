#pragma once

#include <algorithm>
#include <chrono>

namespace Receiver {

// The longest a two-way call made on a person's action (a menu, a setting the person changes, a
// window matched to the local displays) may hold the UI thread. The sender's proxies carry the
// connection's error time as their invocation time-out, many seconds: right for the connect
// thread, far too long for a person who just clicked and meets a sender that stopped.
constexpr std::chrono::milliseconds kPersonsActionBound{1000};

// A copy of the proxy whose invocation time-out is the shorter of what is left until the deadline
// (1 ms at the least: Ice takes no shorter time-out) and its own; a proxy without one gets what is
// left. The copy shares the proxy's connection; a null proxy stays null. An action of several
// calls gives them one deadline, so that together they keep to the bound.
template <class Prx> Prx boundForPersonsAction(const Prx& proxy, std::chrono::steady_clock::time_point deadline)
{
    if (!proxy) {
        return proxy;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int bound = static_cast<int>(std::clamp(left, std::chrono::milliseconds(1), kPersonsActionBound).count());
    const int own = proxy->ice_getInvocationTimeout();
    return Prx::uncheckedCast(proxy->ice_invocationTimeout(own > 0 && own < bound ? own : bound));
}

// The copy for an action of one call.
template <class Prx> Prx boundForPersonsAction(const Prx& proxy)
{
    return boundForPersonsAction(proxy, std::chrono::steady_clock::now() + kPersonsActionBound);
}

} // namespace Receiver
