#include "SenderConnector.h"

#include "receiver/session/IReceiverSession.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadChecker.h"
#include "utilities/ThreadStopFlag.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>

namespace Receiver {

struct SenderConnector::Walk {
    ConnectList list;
    std::thread thread;
    std::atomic<bool> ended{false};
    // The session the walk calls now, under the connector's lock: forget waits until it is
    // another. A forgotten session's entries are null from then on.
    IReceiverSession* current = nullptr;
    // Raised when the current session is forgotten; the walk's thread installs it as its stop
    // (Utilities::ThreadStopFlag), so that what the session waits for on the UI thread there (a
    // failure's box) is given up and forget does not wait for the person's answer.
    std::atomic<bool> currentForgotten{false};
    // The verdict asked and not yet taken, under the connector's lock.
    std::shared_ptr<Verdict> pending;
};

// One question to the UI thread; shared by the walk and the event, since a walk that is stopped
// stops waiting while the event may still be delivered.
struct SenderConnector::Verdict {
    IReceiverSession* session = nullptr;
    bool answered = false;
    bool abandoned = false;
    bool ok = false;
};

class SenderConnector::VerdictEvent : public QEvent {
public:
    explicit VerdictEvent(std::shared_ptr<Verdict> verdict) : QEvent(eventType()), verdict(std::move(verdict)) {}
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    std::shared_ptr<Verdict> verdict;
};

namespace {

// "Network.Port" as the default port; 0 when the setting cannot be read.
std::uint16_t defaultPort()
{
    int port = 0;
    try {
        const auto properties = PropertiesGlobalAccessor::PropertiesPtr();
        if (!properties) {
            LOG_WARN("SenderConnector - no settings, the default port is 0");
            return 0;
        }
        Cxx::Internal::fromString<int>()(port, properties->getPropertyValue("Network.Port"));
    } catch (const std::exception& exception) {
        LOG_WARN("SenderConnector - Network.Port cannot be read: " << exception.what());
        port = 0;
    }
    return static_cast<std::uint16_t>(port);
}

constexpr auto kStopPoll = std::chrono::milliseconds(10);

} // namespace

SenderConnector::SenderConnector(QObject* parent) : QObject(parent) {}

SenderConnector::~SenderConnector()
{
    stop();
}

void SenderConnector::connectAll(ConnectList list)
{
    TELVANE_ASSERT_UI_THREAD();
    reapEndedWalks();
    auto walk = std::make_unique<Walk>();
    walk->list = std::move(list);
    Walk& started = *walk;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_walks.push_back(std::move(walk));
    }
    started.thread = std::thread([this, &started] {
        const Utilities::ThreadStopFlag::Scope stopScope(started.currentForgotten);
        connect(started);
        started.ended = true;
    });
}

void SenderConnector::stop()
{
    TELVANE_ASSERT_UI_THREAD();
    std::list<std::unique_ptr<Walk>> walks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        walks.swap(m_walks);
    }
    m_answered.notify_all();
    for (auto& walk : walks) {
        // A dial of a sender that does not answer would hold the caller for the whole dial time. The
        // stop is given again until the walk ends: a session between its verdict and its dial makes
        // the connection it dials on only then.
        while (!walk->ended) {
            IReceiverSession* dialling = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                dialling = walk->current;
            }
            if (dialling != nullptr) {
                dialling->stopDial();
            }
            std::this_thread::sleep_for(kStopPoll);
        }
        if (walk->thread.joinable()) {
            walk->thread.join();
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = false;
}

int SenderConnector::runningWalks()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(
        std::count_if(m_walks.begin(), m_walks.end(), [](const std::unique_ptr<Walk>& walk) { return !walk->ended; }));
}

void SenderConnector::reapEndedWalks()
{
    std::list<std::unique_ptr<Walk>> ended;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto walk = m_walks.begin(); walk != m_walks.end();) {
            if ((*walk)->ended) {
                ended.push_back(std::move(*walk));
                walk = m_walks.erase(walk);
            } else {
                ++walk;
            }
        }
    }
    for (auto& walk : ended) {
        walk->thread.join();
    }
}

void SenderConnector::forget(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& walk : m_walks) {
            for (auto& entry : walk->list) {
                if (entry.first == &session) {
                    entry.first = nullptr;
                }
            }
            if (walk->pending && walk->pending->session == &session) {
                walk->pending->abandoned = true;
            }
            if (walk->current == &session) {
                walk->currentForgotten = true;
            }
        }
    }
    m_answered.notify_all();
    // The session may be inside its dial of a sender that does not answer; the stop is given again
    // until the walk has left it, since the dial's connection may be made only after a stop.
    for (;;) {
        bool inside = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& walk : m_walks) {
                inside = inside || walk->current == &session;
            }
        }
        if (!inside) {
            return;
        }
        session.stopDial();
        std::this_thread::sleep_for(kStopPoll);
    }
}

IReceiverSession* SenderConnector::enter(Walk& walk, std::size_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    walk.current = walk.list[index].first;
    walk.currentForgotten = false;
    return walk.current;
}

void SenderConnector::leave(Walk& walk)
{
    std::lock_guard<std::mutex> lock(m_lock);
    walk.current = nullptr;
}

bool SenderConnector::stopping()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopping;
}

void SenderConnector::connect(Walk& walk)
{
    // Every call on a session is made between enter and leave, so that a session forgotten
    // meanwhile is never called again: its entry reads null.
    bool any = false;
    for (std::size_t index = 0; index < walk.list.size(); ++index) {
        IReceiverSession* session = enter(walk, index);
        const bool connected = session != nullptr && session->isConnected();
        leave(walk);
        if (connected) {
            std::lock_guard<std::mutex> lock(m_lock);
            walk.list[index].first = nullptr;
        }
        any = any || (session != nullptr && !connected);
    }
    if (!any) {
        return;
    }
    for (std::size_t index = 0; index < walk.list.size() && !stopping(); ++index) {
        const std::string& host = walk.list[index].second;
        IReceiverSession* session = enter(walk, index);
        if (session != nullptr) {
            session->setSocketAddress(std::make_shared<Utilities::SocketAddress>(host, defaultPort(), true));
        }
        leave(walk);
        if (session == nullptr || !askVerdict(walk, index) || stopping()) {
            continue;
        }
        session = enter(walk, index);
        // A session's connect that throws ends that session's attempt only: the walk goes on, and
        // nothing escapes the thread (which would end the program).
        try {
            if (session != nullptr) {
                session->connectToSender();
            }
        } catch (const std::exception& exception) {
            LOG_ERROR("SenderConnector - connecting to " << host << " failed: " << exception.what());
        } catch (...) {
            LOG_ERROR("SenderConnector - connecting to " << host << " failed: unknown exception");
        }
        leave(walk);
    }
    for (std::size_t index = 0; index < walk.list.size(); ++index) {
        IReceiverSession* session = enter(walk, index);
        try {
            if (session != nullptr) {
                session->finishConnection();
            }
        } catch (const std::exception& exception) {
            LOG_ERROR("SenderConnector - finishing the connection to " << walk.list[index].second
                                                                       << " failed: " << exception.what());
        }
        leave(walk);
    }
}

bool SenderConnector::askVerdict(Walk& walk, std::size_t index)
{
    auto verdict = std::make_shared<Verdict>();
    {
        // Under the lock with the look at the entry: a forget finds either no session to ask for
        // or the question to abandon.
        std::lock_guard<std::mutex> lock(m_lock);
        verdict->session = walk.list[index].first;
        if (verdict->session == nullptr) {
            return false;
        }
        walk.pending = verdict;
    }
    QCoreApplication::postEvent(this, new VerdictEvent(verdict));
    std::unique_lock<std::mutex> lock(m_lock);
    m_answered.wait(lock, [&] { return verdict->answered || verdict->abandoned || m_stopping; });
    walk.pending = nullptr;
    if (!verdict->answered) {
        verdict->abandoned = true;
        return false;
    }
    return verdict->ok;
}

void SenderConnector::customEvent(QEvent* event)
{
    if (event->type() != VerdictEvent::eventType()) {
        QObject::customEvent(event);
        return;
    }
    const std::shared_ptr<Verdict> verdict = static_cast<VerdictEvent*>(event)->verdict;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (verdict->abandoned || m_stopping) {
            return;
        }
    }
    bool ok = false;
    try {
        emit signalConnectToSender(verdict->session, ok);
    } catch (const std::exception& exception) {
        LOG_ERROR("SenderConnector - the connect step failed: " << exception.what());
        ok = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        verdict->ok = ok;
        verdict->answered = true;
    }
    m_answered.notify_all();
}

} // namespace Receiver
