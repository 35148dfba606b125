#pragma once

// What the credential tests share: a session whose identity and automation state they set, the
// user at the login form, and a worker thread that asks as a connect thread does.
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace DirectorTesting {

// A session with the identity, attempt and automation state a credential question looks at.
class ScriptedSession : public Receiver::ReceiverSession {
public:
    ScriptedSession(int id, const std::string& sender) : ReceiverSession(nullptr, "ScriptedSession"), m_id(id)
    {
        m_address = std::make_shared<Utilities::SocketAddress>(sender, 4000, true);
    }
    int getId() override { return m_id; }
    std::shared_ptr<Utilities::SocketAddress> getSocketAddress() override { return m_address; }
    bool isFirstConnectAttempt() override { return firstAttempt; }
    bool isEventHandlerInstalled() override { return automation; }
    bool isShowAuthenticationDialogs() override { return !automation; }

    bool firstAttempt = true;
    bool automation = false;

private:
    int m_id;
    std::shared_ptr<Utilities::SocketAddress> m_address;
};

// The director's prompts answer within seconds; ten is the bound a stuck prompt fails at.
inline bool processUntil(const std::function<bool()>& done)
{
    return Utilities::Testing::processEventsUntil(done, 10000);
}

// The login form on screen, if any.
inline TavixMainWindow* loginWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<TavixMainWindow*>(widget);
        if (window != nullptr && window->isVisible() && window->windowTitle().startsWith("Authenticate to ")) {
            return window;
        }
    }
    return nullptr;
}

// The user: waits for the login form, types and presses OK (or Cancel when user is null).
inline QString answerLogin(const char* user, const char* password)
{
    TavixMainWindow* window = nullptr;
    if (!processUntil([&] { return (window = loginWindow()) != nullptr; })) {
        return QString();
    }
    const QString title = window->windowTitle();
    if (user == nullptr) {
        QTest::mouseClick(window->findChild<QPushButton*>("buttonCancel"), Qt::LeftButton);
        return title;
    }
    QTest::keyClicks(window->findChild<QLineEdit*>("editUserName"), user);
    QTest::keyClicks(window->findChild<QLineEdit*>("editPassword"), password);
    QTest::mouseClick(window->findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
    return title;
}

// Runs a credential question on a worker thread, as a connect thread asks it.
class Worker {
public:
    explicit Worker(std::function<void()> ask) : m_thread([this, ask] { ask(), m_done = true; }) {}
    ~Worker() { join(); }
    bool join()
    {
        const bool done = processUntil([this] { return m_done.load(); });
        if (done && m_thread.joinable()) {
            m_thread.join();
        }
        return done;
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace DirectorTesting
