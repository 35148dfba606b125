#pragma once

#include <chrono>

namespace Receiver {

// The longest a two-way call made on a person's action (a menu, a setting the person changes) may
// hold the UI thread. The sender's proxies carry the connection's error time as their invocation
// time-out, many seconds: right for the calls of the program's own road (the connect thread,
// display matching, the questions after each connect, which wait for a slow sender's answer
// without holding the UI thread), far too long for a person who just clicked and meets a sender
// that stopped.
constexpr std::chrono::milliseconds kPersonsActionBound{1000};

// A copy of the proxy whose invocation time-out is the shorter of kPersonsActionBound and its
// own; a proxy without one gets the bound. The copy shares the proxy's connection; a null proxy
// stays null.
template <class Prx> Prx boundForPersonsAction(const Prx& proxy)
{
    if (!proxy) {
        return proxy;
    }
    const int bound = static_cast<int>(kPersonsActionBound.count());
    const int own = proxy->ice_getInvocationTimeout();
    return Prx::uncheckedCast(proxy->ice_invocationTimeout(own > 0 && own < bound ? own : bound));
}

} // namespace Receiver
