// The display window the director makes, with the director's own control panel and menu bar: its
// close asks the panel's question (and only an OK disconnects), so does the setup-mode key C, and
// the session menus of the menu bar act on the display window that was in front last, also while
// the main window (which holds the bar under X11) is the active one; the View menu shows the
// window's scaling as it is.
#include "receiver/director/UIDirector.h"
#include "receiver/shell/testing/IdleApplication.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"
#include "receiver/windows/MacMenuBar.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using Receiver::IDisplayViewWindow;
using Receiver::UIDirector;

bool serveWindowEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Answers the control panel's disconnect question, as the person would, once it is on screen.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(bool ok)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, ok] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<TavixMessageBox*>(widget);
                if (box == nullptr || !box->isVisible() || box->objectName() != "disconnectPrompt") {
                    continue;
                }
                ++asked;
                if (ok) {
                    box->onOkClicked();
                } else {
                    box->onCancelClicked();
                }
                return;
            }
        });
        m_timer.start();
    }
    int asked = 0;

private:
    QTimer m_timer;
};

class SessionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::ReceiverSession::resetSessionCount();
        Receiver::Globals::isShowGuiDialogs = false;
        m_director = std::make_unique<UIDirector>(0, nullptr, &m_application, false, nullptr);
        m_log.emplace();
        m_director->createSession();
        m_window = m_director->getDisplayViewWindow(0);
    }
    void TearDown() override
    {
        // The activations a case asked for (Ctrl-Alt-Del gives the display window the keyboard back)
        // are handled while their windows still exist: the offscreen platform keeps the window it
        // last activated and hands it to the next case's activation otherwise.
        serveWindowEventsUntil([] { return false; }, 200);
        m_director.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isShowGuiDialogs = true;
    }
    void set(const std::string& key, const std::string& value)
    {
        m_table->setProperty(m_table->getRootId() + "." + key, value, Utilities::IProperty::COMMANDLINE);
    }
    // The window as the director shows it when its session has connected: in front, with the focus.
    void showConnected()
    {
        m_window->connected(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(serveWindowEventsUntil([this] { return m_window->isVisible() && m_window->isActiveWindow(); }));
    }
    int disconnects() const { return static_cast<int>(m_log->linesWith("UIDirector::disconnect - session 0").size()); }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::optional<Utilities::Testing::LogCapture> m_log;
    std::unique_ptr<UIDirector> m_director;
    IDisplayViewWindow* m_window = nullptr;
};

struct WindowCloseCase {
    const char* name;
    const char* warning;
    bool ok;
    int asked;
    bool disconnected;
};

class ClosingTheDisplayWindow : public SessionWindowTest, public ::testing::WithParamInterface<WindowCloseCase> {};

TEST_P(ClosingTheDisplayWindow, AsksTheControlPanelAndOnlyAYesDisconnects)
{
    const WindowCloseCase& row = GetParam();
    set("IsDisconnectWarningEnabled", row.warning);
    showConnected();
    QuestionAnswerer answerer(row.ok);
    EXPECT_FALSE(m_window->close()) << "the director deletes the window, never the window system";
    EXPECT_EQ(answerer.asked, row.asked);
    EXPECT_EQ(disconnects(), row.disconnected ? 1 : 0);
    EXPECT_EQ(m_window->isVisible(), !row.disconnected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ClosingTheDisplayWindow,
                         ::testing::Values(WindowCloseCase{"WithoutTheWarning", "0", true, 0, true},
                                           WindowCloseCase{"Refused", "1", false, 1, false},
                                           WindowCloseCase{"Confirmed", "1", true, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The session ends (automation's Destroy: detached from the director, then deleted) while the
// window's disconnect question is open, by its close or by the setup-mode key C: the window the
// answer is written into is deleted once the question has returned, and the session's end stands.
struct EndDuringQuestionCase {
    const char* name;
    std::function<void(UIDirector&, IDisplayViewWindow&)> ask;
};

class EndingTheSessionDuringTheQuestion : public SessionWindowTest,
                                          public ::testing::WithParamInterface<EndDuringQuestionCase> {};

TEST_P(EndingTheSessionDuringTheQuestion, DeletesTheWindowOnceTheAnswerIsTaken)
{
    set("IsDisconnectWarningEnabled", "1");
    showConnected();
    ASSERT_TRUE(m_window->hasFocus());
    const QPointer<QWidget> window(m_window);
    bool windowLivedThroughTheQuestion = false;
    int asked = 0;
    QTimer person;
    person.setInterval(20);
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<TavixMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->objectName() != "disconnectPrompt") {
                continue;
            }
            ++asked;
            person.stop();
            Receiver::IReceiverSession* session = m_director->getSession(0);
            m_director->deactivateSession(*session);
            delete session;
            windowLivedThroughTheQuestion = !window.isNull();
            box->onOkClicked();
            return;
        }
    });
    person.start();
    // From the event loop, as the window manager's close and the person's key come.
    IDisplayViewWindow* asking = m_window;
    QTimer::singleShot(0, m_director.get(), [this, asking] { GetParam().ask(*m_director, *asking); });
    EXPECT_TRUE(serveWindowEventsUntil([&] { return asked == 1 && window.isNull(); }))
        << "the window goes after the answer";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(windowLivedThroughTheQuestion);
    EXPECT_TRUE(m_director->getDisplayViewWindows().empty());
    EXPECT_EQ(disconnects(), 0) << "nothing is left to disconnect";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EndingTheSessionDuringTheQuestion,
    ::testing::Values(EndDuringQuestionCase{"Close", [](UIDirector&, IDisplayViewWindow& window) { window.close(); }},
                      EndDuringQuestionCase{"SetupModeKeyC", [](UIDirector& director,
                                                                IDisplayViewWindow&) { director.slotQuasiKey(8); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionWindowTest, TheSetupModeKeyCAsksAndDisconnectsTheWindowInFront)
{
    set("IsDisconnectWarningEnabled", "1");
    showConnected();
    ASSERT_TRUE(m_window->hasFocus());
    QuestionAnswerer answerer(true);
    m_director->slotQuasiKey(8);
    EXPECT_EQ(answerer.asked, 1);
    EXPECT_EQ(disconnects(), 1);
}

TEST_F(SessionWindowTest, TheSessionMenusActOnTheWindowLastInFrontWhileTheMainWindowIsActive)
{
    auto* bar = qobject_cast<Receiver::MacMenuBar*>(m_director->menuBar());
    ASSERT_NE(bar, nullptr);
    // Opened before any session runs, the menus offer nothing, and open again later.
    for (QMenu* menu : {bar->connectionMenu(), bar->viewMenu(), bar->imageQualityMenu()}) {
        emit menu->aboutToShow();
    }
    EXPECT_FALSE(bar->disconnectAction()->isEnabled());
    EXPECT_TRUE(bar->viewMenu()->menuAction()->isEnabled());

    showConnected();
    // The person goes to the menu bar in the main window: that window becomes the active one.
    m_director->mainWindow()->show();
    m_director->mainWindow()->activateWindow();
    ASSERT_TRUE(serveWindowEventsUntil([this] { return m_director->mainWindow()->isActiveWindow(); }));
    for (QMenu* menu : {bar->connectionMenu(), bar->viewMenu(), bar->imageQualityMenu()}) {
        emit menu->aboutToShow();
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
    }
    for (QAction* action : {bar->setupModeAction(), bar->sendCtrlAltDelAction(), bar->disconnectAction(),
                            bar->windowedAction(), bar->fullscreenAction(), bar->changeImageQualityAction()}) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(bar->windowedAction()->isChecked());

    bar->fullscreenAction()->trigger();
    EXPECT_EQ(m_window->getWindowMode(), WindowMode::fullscreen);
    EXPECT_EQ(PropertiesGlobalAccessor::Properties()->getPropertyValue("WindowMode"), "fullscreen");
    m_director->mainWindow()->activateWindow();
    ASSERT_TRUE(serveWindowEventsUntil([this] { return m_director->mainWindow()->isActiveWindow(); }));
    emit bar->viewMenu()->aboutToShow();
    EXPECT_TRUE(bar->fullscreenAction()->isChecked());
    bar->windowedAction()->trigger();
    EXPECT_EQ(m_window->getWindowMode(), WindowMode::bordered);

    m_director->mainWindow()->activateWindow();
    ASSERT_TRUE(serveWindowEventsUntil([this] { return m_director->mainWindow()->isActiveWindow(); }));
    bar->sendCtrlAltDelAction()->trigger();
    EXPECT_EQ(m_log->linesWith("UIDirector::sendCtrlAltDel - session 0").size(), 1u);
    bar->disconnectAction()->trigger();
    EXPECT_EQ(disconnects(), 1);
}

// The person turns scaling on from the View menu and, opening the menu again, finds it checked, so
// the next choice of the item turns it off again.
TEST_F(SessionWindowTest, TheViewMenuShowsTheWindowsScalingSoTheItemTurnsItBackOff)
{
    set("IsScalingEnabled.IsMutable", "1");
    showConnected();
    auto* bar = qobject_cast<Receiver::MacMenuBar*>(m_director->menuBar());
    ASSERT_NE(bar, nullptr);
    const auto scalingSetting = [] {
        return PropertiesGlobalAccessor::Properties()->getPropertyValue("IsScalingEnabled");
    };
    for (const bool on : {true, false}) {
        emit bar->viewMenu()->aboutToShow();
        ASSERT_TRUE(bar->scalingAction()->isEnabled());
        EXPECT_EQ(bar->scalingAction()->isChecked(), !on) << "before choosing scaling " << (on ? "on" : "off");
        bar->scalingAction()->trigger();
        EXPECT_EQ(scalingSetting(), on ? "1" : "0");
        emit bar->viewMenu()->aboutToShow();
        EXPECT_EQ(bar->scalingAction()->isChecked(), on) << "after choosing scaling " << (on ? "on" : "off");
    }
}

} // namespace
