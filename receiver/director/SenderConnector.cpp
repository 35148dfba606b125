#include "SenderConnector.h"

#include "receiver/session/IReceiverSession.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadChecker.h"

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
    // The session whose connection work runs, under the connector's lock.
    IReceiverSession* current = nullptr;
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

void SenderConnector::connect(Walk& walk)
{
    ConnectList& list = walk.list;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::pair<IReceiverSession*, std::string>& entry) {
                                  return entry.first == nullptr || entry.first->isConnected();
                              }),
               list.end());
    if (list.empty()) {
        return;
    }
    for (const auto& entry : list) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping) {
                break;
            }
        }
        IReceiverSession* session = entry.first;
        session->setSocketAddress(std::make_shared<Utilities::SocketAddress>(entry.second, defaultPort(), true));
        if (!askVerdict(session)) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping) {
                break;
            }
            walk.current = session;
        }
        // A session's connect that throws ends that session's attempt only: the walk goes on, and
        // nothing escapes the thread (which would end the program).
        try {
            session->connectToSender();
        } catch (const std::exception& exception) {
            LOG_ERROR("SenderConnector - connecting to " << entry.second << " failed: " << exception.what());
        } catch (...) {
            LOG_ERROR("SenderConnector - connecting to " << entry.second << " failed: unknown exception");
        }
        std::lock_guard<std::mutex> lock(m_lock);
        walk.current = nullptr;
    }
    for (const auto& entry : list) {
        try {
            entry.first->finishConnection();
        } catch (const std::exception& exception) {
            LOG_ERROR("SenderConnector - finishing the connection to " << entry.second
                                                                       << " failed: " << exception.what());
        }
    }
}

bool SenderConnector::askVerdict(IReceiverSession* session)
{
    auto verdict = std::make_shared<Verdict>();
    verdict->session = session;
    QCoreApplication::postEvent(this, new VerdictEvent(verdict));
    std::unique_lock<std::mutex> lock(m_lock);
    m_answered.wait(lock, [&] { return verdict->answered || m_stopping; });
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
