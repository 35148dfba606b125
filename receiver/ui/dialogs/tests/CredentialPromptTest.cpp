#include "receiver/ui/dialogs/ChangePasswordObject.h"
#include "receiver/ui/dialogs/CredentialPromptEvents.h"
#include "receiver/ui/dialogs/UserDomainPasswordObject.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Receiver::ChangePasswordObject;
using Receiver::UserDomainPasswordObject;

// Runs the UI thread's events until done() holds; false after 10 s.
bool processUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One question asked from a worker thread as the director asks it: made there, moved to the UI
// thread, the event posted, then waited for. The test plays the user on the UI thread.
template <typename Prompt, typename Event> class Asker {
public:
    template <typename Make>
    explicit Asker(Make make, std::function<bool()> abandoned = {})
        : m_thread([this, make, abandoned] {
              Prompt* prompt = make();
              prompt->moveToThread(QCoreApplication::instance()->thread());
              m_prompt = prompt;
              QCoreApplication::postEvent(prompt, new Event());
              m_waitAnswered = prompt->wait(abandoned);
              m_answered = true;
          })
    {
    }
    ~Asker()
    {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_prompt != nullptr) {
            m_prompt.load()->deleteLater();
        }
    }

    // The prompt's window once it is shown.
    TavixMainWindow* window()
    {
        EXPECT_TRUE(processUntil(
            [this] { return m_prompt && m_prompt.load()->window() && m_prompt.load()->window()->isVisible(); }));
        return m_prompt ? m_prompt.load()->window() : nullptr;
    }
    template <typename W> W* find(const char* name) { return window()->template findChild<W*>(name); }
    void type(const char* field, const QString& text)
    {
        auto* edit = find<QLineEdit>(field);
        edit->clear();
        // Key by key as a person types; characters beyond ASCII arrive as text of an unknown key.
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Joins the worker once it has returned from wait().
    bool finish()
    {
        const bool answered = processUntil([this] { return m_answered.load(); });
        if (answered) {
            m_thread.join();
        }
        return answered;
    }
    bool answered() const { return m_answered; }
    // What wait() returned: false when it was abandoned.
    bool waitAnswered() const { return m_waitAnswered; }
    Prompt& prompt() { return *m_prompt.load(); }

private:
    std::atomic<Prompt*> m_prompt{nullptr};
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_waitAnswered{false};
    std::thread m_thread;
};

using LoginAsker = Asker<UserDomainPasswordObject, Receiver::UserDomainPasswordEvent>;
using ChangeAsker = Asker<ChangePasswordObject, Receiver::NewPasswordEvent>;

LoginAsker* newLogin(std::function<bool()> abandoned = {})
{
    return new LoginAsker([] { return new UserDomainPasswordObject("sender.example:4000"); }, abandoned);
}

TEST(UserDomainPasswordPrompt, TypedAnswersReachTheWorkerAndCancelOrCloseAnswerNothing)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* action; // "ok", "cancel" or "close" (the window's own close)
        int result;
    } cases[] = {
        {"ok", "alice", "p\u00e4ss word", "ok", 1},
        {"cancel after typing", "alice", "secret", "cancel", 0},
        {"window closed", "bob", "secret", "close", 0},
        // An account may have no password, and the sender judges a name: OK takes what is typed.
        {"ok with both fields empty", "", "", "ok", 1},
        {"ok without a password", "carol", "", "ok", 1},
        {"ok without a user name", "", "pw", "ok", 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LoginAsker> asker(newLogin());
        TavixMainWindow* window = asker->window();
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(window->windowTitle(), "Authenticate to sender.example:4000") << c.name;
        EXPECT_TRUE(window->isModal()) << c.name;
        EXPECT_TRUE(asker->find<QLineEdit>("editPassword")->echoMode() == QLineEdit::Password);
        asker->type("editUserName", QString::fromUtf8(c.user));
        asker->type("editPassword", QString::fromUtf8(c.password));
        if (std::string(c.action) == "close") {
            window->close();
        } else {
            asker->click(c.action == std::string("ok") ? "buttonOk" : "buttonCancel");
        }
        ASSERT_TRUE(asker->finish()) << c.name;
        EXPECT_EQ(asker->prompt().getResult(), c.result) << c.name;
        EXPECT_EQ(asker->prompt().getUserName(), c.result ? QString::fromUtf8(c.user) : QString()) << c.name;
        EXPECT_EQ(asker->prompt().getPassword(), c.result ? QString::fromUtf8(c.password) : QString()) << c.name;
    }
}

TEST(UserDomainPasswordPrompt, AWaitForAGoneSessionEndsCancelledAndClosesTheForm)
{
    std::atomic<bool> gone{false};
    std::unique_ptr<LoginAsker> asker(newLogin([&gone] { return gone.load(); }));
    QPointer<TavixMainWindow> window = asker->window();
    asker->type("editUserName", "dave");
    gone = true;
    ASSERT_TRUE(asker->finish());
    EXPECT_EQ(asker->prompt().getResult(), 0);
    EXPECT_TRUE(asker->prompt().getUserName().isEmpty());
    EXPECT_TRUE(processUntil([&] { return window.isNull(); }));
}

// The first answer settles the question: an OK that the event loop runs after a Cancel, or after
// the wait was given up, writes nothing, and the asking thread takes no typed text with it.
TEST(UserDomainPasswordPrompt, AnOkAfterCancelOrAfterAnAbandonedWaitIsNotTaken)
{
    struct Case {
        const char* name;
        bool abandon;  // the session goes before the person answers
        bool answered; // what wait() returns
    } cases[] = {
        {"cancel then ok", false, true},
        {"abandoned then ok", true, false},
    };
    for (const auto& c : cases) {
        std::atomic<bool> gone{false};
        std::unique_ptr<LoginAsker> asker(newLogin([&gone] { return gone.load(); }));
        asker->window();
        asker->type("editUserName", "erin");
        asker->type("editPassword", "secret");
        if (c.abandon) {
            QPointer<QPushButton> ok = asker->find<QPushButton>("buttonOk");
            gone = true;
            ASSERT_TRUE(processUntil([&] { return asker->answered(); })) << c.name;
            // The form goes by a queued call; a press that reaches it meanwhile comes too late.
            if (ok) {
                ok->click();
            }
        } else {
            // Both clicks land before the event loop runs what they queued.
            asker->click("buttonCancel");
            asker->click("buttonOk");
        }
        ASSERT_TRUE(asker->finish()) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(asker->waitAnswered(), c.answered) << c.name;
        EXPECT_EQ(asker->prompt().getResult(), 0) << c.name;
        EXPECT_EQ(asker->prompt().getUserName(), QString()) << c.name;
        EXPECT_EQ(asker->prompt().getPassword(), QString()) << c.name;
    }
}

// Presses OK on the next message box that shows, and reports its text.
void answerNextMessageBox(QString* text)
{
    QTimer::singleShot(20, [text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TavixMessageBox*>(widget); box != nullptr && box->isVisible()) {
                *text = box->text();
                box->onOkClicked();
                return;
            }
        }
        answerNextMessageBox(text);
    });
}

TEST(ChangePasswordPrompt, MismatchShowsError32AndAMatchEndsTheWait)
{
    ChangeAsker asker([] { return new ChangePasswordObject("sender.example", "alice", "old-pw", nullptr); });
    TavixMainWindow* window = asker.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Change Password: sender.example");
    EXPECT_EQ(asker.find<QLineEdit>("editUserName")->text(), "alice");
    EXPECT_FALSE(asker.find<QLineEdit>("editUserName")->isEnabled());
    EXPECT_EQ(asker.find<QLineEdit>("editOldPassword")->text(), "old-pw");

    QString shown;
    answerNextMessageBox(&shown);
    asker.type("editNewPassword", "new-1");
    asker.type("editConfirmNewPassword", "new-2");
    asker.click("buttonOk");
    ASSERT_TRUE(processUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.contains("The passwords you typed do not match.")) << shown.toStdString();
    EXPECT_FALSE(asker.answered());

    asker.type("editOldPassword", "edited-old");
    asker.type("editNewPassword", "n\u00e9w");
    asker.type("editConfirmNewPassword", "n\u00e9w");
    asker.click("buttonOk");
    ASSERT_TRUE(asker.finish());
    EXPECT_TRUE(asker.prompt().getResult());
    EXPECT_EQ(asker.prompt().getOldPassword(), "edited-old");
    EXPECT_EQ(asker.prompt().getNewPassword(), QString::fromUtf8("n\u00e9w"));
}

// Both new-password fields empty agree: the new password is empty.
TEST(ChangePasswordPrompt, AnEmptyNewPasswordTypedTwiceIsTaken)
{
    ChangeAsker asker([] { return new ChangePasswordObject("sender.example", "alice", "old-pw", nullptr); });
    ASSERT_NE(asker.window(), nullptr);
    asker.type("editNewPassword", "");
    asker.type("editConfirmNewPassword", "");
    asker.click("buttonOk");
    ASSERT_TRUE(asker.finish());
    EXPECT_TRUE(asker.prompt().getResult());
    EXPECT_EQ(asker.prompt().getOldPassword(), "old-pw");
    EXPECT_TRUE(asker.prompt().getNewPassword().isEmpty());
}

TEST(ChangePasswordPrompt, CancelKeepsTheOldPasswordAndGivesNoNewOne)
{
    ChangeAsker asker([] { return new ChangePasswordObject("s", "alice", "old-pw", nullptr); });
    asker.type("editOldPassword", "typed");
    asker.type("editNewPassword", "x");
    asker.type("editConfirmNewPassword", "x");
    asker.click("buttonCancel");
    ASSERT_TRUE(asker.finish());
    EXPECT_FALSE(asker.prompt().getResult());
    EXPECT_EQ(asker.prompt().getOldPassword(), "old-pw");
    EXPECT_TRUE(asker.prompt().getNewPassword().isNull());
}

} // namespace
