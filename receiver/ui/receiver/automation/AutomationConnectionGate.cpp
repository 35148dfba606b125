#include "AutomationConnectionGate.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace OrvTelvane {

namespace {

bool sameEnd(const sockaddr_in& address, const std::string& text, int port)
{
    in_addr wanted{};
    return ::inet_pton(AF_INET, text.c_str(), &wanted) == 1 && address.sin_addr.s_addr == wanted.s_addr &&
           ntohs(address.sin_port) == port;
}

} // namespace

bool AutomationConnectionGate::Ends::operator<(const Ends& other) const
{
    return std::tie(localAddress, localPort, remoteAddress, remotePort) <
           std::tie(other.localAddress, other.localPort, other.remoteAddress, other.remotePort);
}

AutomationConnectionGate::AutomationConnectionGate(std::size_t maxConnections, std::chrono::milliseconds proofTime)
    : m_maxConnections(std::max<std::size_t>(maxConnections, 1)), m_proofTime(proofTime)
{
    m_watch = std::thread([this] { watch(); });
}

AutomationConnectionGate::~AutomationConnectionGate()
{
    stop();
}

bool AutomationConnectionGate::endsOf(const Ice::ConnectionInfoPtr& info, Ends& ends)
{
    Ice::ConnectionInfoPtr layer = info;
    while (layer && !Ice::IPConnectionInfoPtr::dynamicCast(layer)) {
        layer = layer->underlying;
    }
    const Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(layer);
    if (!ip || !info->incoming) {
        return false;
    }
    ends = Ends{ip->localAddress, ip->localPort, ip->remoteAddress, ip->remotePort};
    return true;
}

Ice::Instrumentation::ConnectionObserverPtr
AutomationConnectionGate::getConnectionObserver(const Ice::ConnectionInfoPtr& info, const Ice::EndpointPtr&,
                                                Ice::Instrumentation::ConnectionState state,
                                                const Ice::Instrumentation::ConnectionObserverPtr&)
{
    Ends ends;
    if (!endsOf(info, ends)) {
        return nullptr;
    }
    std::size_t held = 0;
    bool evict = false;
    Ends evicted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped) {
            return nullptr;
        }
        if (state == Ice::Instrumentation::ConnectionStateClosing ||
            state == Ice::Instrumentation::ConnectionStateClosed) {
            m_held.erase(ends);
            return nullptr;
        }
        if (!m_held.emplace(ends, Held{std::chrono::steady_clock::now(), false, false}).second) {
            return nullptr;
        }
        held = openCountLocked();
        if (held <= m_maxConnections) {
            return nullptr;
        }
        auto oldest = m_held.end();
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            if (!it->second.proven && !it->second.closing &&
                (oldest == m_held.end() || it->second.since < oldest->second.since)) {
                oldest = it;
            }
        }
        if (oldest != m_held.end()) {
            evict = true;
            evicted = oldest->first;
            oldest->second.closing = true;
        }
    }
    if (evict) {
        LOG_WARN("Automation: " << held << " connections are open, over the bound of " << m_maxConnections
                                << "; closing the one from " << evicted.remoteAddress << ":" << evicted.remotePort
                                << ", which has not shown the run's secret");
        shutDown(evicted);
    }
    return nullptr;
}

void AutomationConnectionGate::prove(const Ice::ConnectionPtr& connection)
{
    if (!connection) {
        return;
    }
    Ends ends;
    try {
        if (!endsOf(connection->getInfo(), ends)) {
            return;
        }
    } catch (const Ice::Exception&) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_held.find(ends);
    if (known != m_held.end()) {
        known->second.proven = true;
    }
}

void AutomationConnectionGate::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_held.clear();
    }
    m_wake.notify_all();
    if (m_watch.joinable() && m_watch.get_id() != std::this_thread::get_id()) {
        m_watch.join();
    }
}

std::size_t AutomationConnectionGate::heldConnections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return openCountLocked();
}

std::size_t AutomationConnectionGate::openCountLocked() const
{
    return static_cast<std::size_t>(
        std::count_if(m_held.begin(), m_held.end(), [](const auto& entry) { return !entry.second.closing; }));
}

void AutomationConnectionGate::shutDown(const Ends& ends)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        const long fd = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0') {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in remote{};
        socklen_t localSize = sizeof local;
        socklen_t remoteSize = sizeof remote;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            local.sin_family != AF_INET || !sameEnd(local, ends.localAddress, ends.localPort) ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0 ||
            !sameEnd(remote, ends.remoteAddress, ends.remotePort)) {
            continue;
        }
        // Ice owns the descriptor: it is shut down, not closed, and Ice closes it on the end of
        // the stream.
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
        return;
    }
}

void AutomationConnectionGate::watch()
{
    const auto period = std::max<std::chrono::milliseconds>(
        std::min<std::chrono::milliseconds>(m_proofTime / 4, std::chrono::seconds(1)), std::chrono::milliseconds(10));
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        m_wake.wait_for(lock, period);
        const auto now = std::chrono::steady_clock::now();
        std::vector<Ends> late;
        for (auto& entry : m_held) {
            if (!entry.second.proven && !entry.second.closing && entry.second.since + m_proofTime <= now) {
                entry.second.closing = true;
                late.push_back(entry.first);
            }
        }
        lock.unlock();
        for (const auto& ends : late) {
            LOG_WARN("Automation: closing the connection from " << ends.remoteAddress << ":" << ends.remotePort
                                                                << ": it has not shown the run's secret within "
                                                                << m_proofTime.count() << " ms");
            shutDown(ends);
        }
        lock.lock();
    }
}

} // namespace OrvTelvane
