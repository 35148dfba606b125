#pragma once

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/testing/FixedTrustCheck.h"
#include "receiver/session/testing/RecordingDisplay.h"
#include "receiver/session/testing/RecordingMediaControl.h"
#include "receiver/session/testing/ScriptedConnectSequence.h"
#include "receiver/session/testing/ScriptedSenderIds.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SessionTesting {

using namespace std::chrono_literals;

// Runs the UI thread's queue until the condition holds; false when it did not within the limit
// (a safety net only: every caller waits for something that happens).
inline bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs work on a thread of its own while the UI thread's queue runs, and returns its result.
template <typename F> auto onWorker(F work) -> decltype(work())
{
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(pumpUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
    return future.get();
}

// The UI director's connect: the command on the UI thread, the connector's half on a thread of its
// own; returns once the connection is up and the connect thread has finished.
inline void connectAsTheDirectorDoes(Receiver::ReceiverSession& session)
{
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] {
        const auto connection = session.connection();
        return connection && connection->networkStatus() == NetworkStatus::Connected && !session.isConnecting();
    }));
}

// Lines added from any thread, read as a copy.
class LockedLines {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// What a session signals of a reconnect: the cookie of the first reconnect it asks for, and how
// often it has reconnected. Made on the UI thread before the session connects.
class ReconnectWatch {
public:
    explicit ReconnectWatch(Receiver::ReceiverSession& session)
    {
        QObject::connect(&session, &Receiver::IReceiverSession::signalReconnect,
                         [this](Receiver::IReceiverSession&, const std::string& cookie) {
                             if (!m_signalled.exchange(true)) {
                                 m_cookie.set_value(cookie);
                             }
                         });
        QObject::connect(&session, &Receiver::IReceiverSession::signalReconnected,
                         [this](Receiver::IReceiverSession&) { ++m_reconnected; });
    }
    std::future<std::string> firstCookie() { return m_cookie.get_future(); }
    int reconnected() const { return m_reconnected.load(); }

private:
    std::promise<std::string> m_cookie;
    std::atomic<bool> m_signalled{false};
    std::atomic<int> m_reconnected{0};
};

// The settings a session reads, in a property system of their own, and a session with every
// collaborator a double.
class SessionHarness {
public:
    void setUpSession()
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{settingInfo("Network.TavixSwiftlane.Enabled", "1"),
                                                           settingInfo("Decoder.ThreadPoolSize", "6"),
                                                           settingInfo("ImageCodec.IsH264Enabled", "0"),
                                                           settingInfo("ImageCodec.UseGPU", "0")});
        PropertiesGlobalAccessor::Initialize(m_properties);
        m_collaborators.sequences = m_sequences;
        m_collaborators.senderIds = m_senderIds;
        m_collaborators.trust = m_trust;
        m_collaborators.displayModel = m_displayModel;
        m_collaborators.displayView = m_displayView;
        m_collaborators.mediaControl = m_mediaControl;
    }
    void tearDownSession()
    {
        m_session.reset();
        // Events still queued find no session and are dropped; their receivers are deleted by
        // the queue.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PropertiesGlobalAccessor::ClearInstance();
    }

    Receiver::ReceiverSession& makeSession()
    {
        m_session = std::make_unique<Receiver::ReceiverSession>(nullptr, "ReceiverSession", m_collaborators);
        m_session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", 4000, true));
        m_session->setNewSenderPause(1ms);
        return *m_session;
    }

    void setSetting(const char* name, const char* value)
    {
        m_properties->setPropertyValue(std::string("Telvane.") + name, value, Utilities::IProperty::COMMANDLINE);
    }

    // The connector's half: the connection and the authentication, then the gate.
    void connectorRuns()
    {
        ASSERT_TRUE(m_session->connectToSender());
        m_session->finishConnection();
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::shared_ptr<Receiver::Testing::ScriptedSequenceFactory> m_sequences =
        std::make_shared<Receiver::Testing::ScriptedSequenceFactory>();
    std::shared_ptr<Receiver::Testing::ScriptedSenderIds> m_senderIds =
        std::make_shared<Receiver::Testing::ScriptedSenderIds>([](int) { return std::string("sender-2"); });
    std::shared_ptr<Receiver::Testing::FixedTrustCheck> m_trust =
        std::make_shared<Receiver::Testing::FixedTrustCheck>(true);
    std::shared_ptr<Receiver::Testing::FixedDisplayModel> m_displayModel =
        std::make_shared<Receiver::Testing::FixedDisplayModel>();
    std::shared_ptr<Receiver::Testing::RecordingDisplayView> m_displayView =
        std::make_shared<Receiver::Testing::RecordingDisplayView>();
    std::shared_ptr<Receiver::Testing::RecordingMediaControl> m_mediaControl =
        std::make_shared<Receiver::Testing::RecordingMediaControl>();
    Receiver::SessionCollaborators m_collaborators;
    std::unique_ptr<Receiver::ReceiverSession> m_session;
};

class SessionFixture : public ::testing::Test, public SessionHarness {
protected:
    void SetUp() override { setUpSession(); }
    void TearDown() override { tearDownSession(); }
};

} // namespace SessionTesting
