// The channels the UI director opens when a session has connected, against the sender simulator:
// which are made under which settings, and what a channel the sender refuses leaves behind; the
// control panel's look while the session is connected and after it ends; the audio that follows
// the focus, as the sender's capture device hears it; Ctrl-Alt-Del from the menu and the toolbar,
// as the sender's keyboard device receives it.
#include "ChannelFixture.h"

#include "core/LegacyProtocol/Session/testing/AudioPeers.h"
#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "receiver/connection/tests/SenderFixture.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/ui/controlpanel/StatusWidget.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/handlers/HandlerRow.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/handlers/TableHandler.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/MacMenuBar.h"
#include "receiver/windows/Toolbar.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "receiver/windows/picker/WindowSelectWidget.h"
#include "receiver/windows/picker/WindowThumbWidget.h"
#include "utilities/Log/testing/LogCapture.h"

#include <SessionIceIntf.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DirectorTesting;
using Receiver::UIDirector;

struct ChannelCase {
    const char* name;
    std::map<std::string, std::string> settings;
    // A device the simulator refuses to make, or empty.
    const char* refused;
    bool audio;
    bool mic;
    bool clipboard;
    bool micControls;
};

void PrintTo(const ChannelCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConnectChannelsTest : public ChannelFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ConnectChannelsTest, TheSettingsChooseTheChannelsAndARefusalStaysWithItsChannel)
{
    const ChannelCase& row = GetParam();
    for (const auto& setting : row.settings) {
        set(setting.first, setting.second);
    }
    if (*row.refused != '\0') {
        m_simulator->factory().failWith(row.refused, [] { throw OrvCore::SessionException(); });
    }
    Receiver::ReceiverSession& session = connectedSession();

    const auto noop = [](auto&) {};
    EXPECT_EQ(session.withAudioSession(noop), row.audio);
    EXPECT_EQ(session.withMicSession(noop), row.mic);
    EXPECT_EQ(session.withClipboardSession(noop), row.clipboard);
    EXPECT_EQ(m_director->micControlsEnabled(), row.micControls);
    EXPECT_EQ(m_director->controlPanel()->optionsForm()->micSenderCheckBox->isEnabled(), row.micControls);
    // Keyboard, mouse and pen are always asked for; the input system has them.
    EXPECT_NE(session.getKeybdMouseSession(), nullptr);
    EXPECT_NE(session.getPenSession(), nullptr);
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

std::map<std::string, std::string> allOnBut(std::map<std::string, std::string> changes)
{
    std::map<std::string, std::string> settings = kAllOn;
    for (auto& change : changes) {
        settings[change.first] = change.second;
    }
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectChannelsTest,
    ::testing::Values(ChannelCase{"allOn", kAllOn, "", true, true, true, true},
                      ChannelCase{"audioOffAndFixed", allOnBut({{"Audio.IsEnabled", "0"}, {"Audio.IsMutable", "0"}}),
                                  "", false, true, true, true},
                      // A switch the user may still turn on opens the channel, switched off.
                      ChannelCase{"audioOffButMutable", allOnBut({{"Audio.IsEnabled", "0"}}), "", true, true, true,
                                  true},
                      ChannelCase{"sessionClipboardOff", allOnBut({{"Session.0.Clipboard.IsEnabled", "0"}}), "", true,
                                  true, false, true},
                      ChannelCase{"micOffAndFixed", allOnBut({{"Mic.IsEnabled", "0"}, {"Mic.IsMutable", "0"}}), "",
                                  true, false, true, true},
                      ChannelCase{"micRefused", kAllOn, "createPhysicalMicDevice", true, false, true, false},
                      ChannelCase{"audioRefused", kAllOn, "createVirtualAudioDevice", false, true, true, true}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

// The control panel while the session is connected and once it has ended: the launcher's button,
// the status line, the locked time-outs, the statistics totals, and the microphone box again.
TEST_F(ChannelFixture, ThePanelShowsTheConnectionAndGoesBackToIdleWhenItEnds)
{
    Utilities::Testing::LogCapture log;
    set("Network.Timeout.IsMutable", "1");
    m_simulator->factory().failWith("createPhysicalMicDevice", [] { throw OrvCore::SessionException(); });
    Receiver::ZqMainUI* panel = m_director->controlPanel();
    Ui_OptionsWidget* options = panel->optionsForm();
    const auto timeoutsEnabled = [options] {
        return options->generalTimeoutSpinBox->isEnabled() && options->warningTimeoutSpinBox->isEnabled() &&
               options->securityTimeoutSpinBox->isEnabled() && options->generalTimeoutTextLabel->isEnabled();
    };
    const auto timeoutsDisabled = [options] {
        return !options->generalTimeoutSpinBox->isEnabled() && !options->warningTimeoutSpinBox->isEnabled() &&
               !options->securityTimeoutSpinBox->isEnabled() && !options->securityTimeoutTextLabel->isEnabled();
    };
    ASSERT_TRUE(timeoutsEnabled());
    Receiver::ReceiverSession& session = connectedSession();

    EXPECT_TRUE(panel->isConnected());
    EXPECT_EQ(panel->connectPB->text(), "Disconnect");
    EXPECT_TRUE(panel->connectPB->isEnabled());
    EXPECT_TRUE(timeoutsDisabled());
    EXPECT_FALSE(options->micSenderCheckBox->isEnabled());
    EXPECT_TRUE(serveUntil([&] { return log.anyLineHolds("StatusWidget - status line: \"Connected \""); }));
    // The statistics totals reach the panel with each tick.
    m_director->slotUpdateStats();
    EXPECT_EQ(options->lbBwReceivedValue->text(), QString::number(m_director->totalBandwidth(), 'f', 2));
    EXPECT_EQ(options->lbFbUpdatesValue->text(), QString::number(m_director->totalFrameRate()));

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    ASSERT_TRUE(serveUntil([&] { return !panel->isConnected() && panel->connectPB->text() == "Connect"; }));
    EXPECT_TRUE(panel->connectPB->isEnabled());
    EXPECT_TRUE(timeoutsEnabled());
    EXPECT_TRUE(options->micSenderCheckBox->isEnabled());
    EXPECT_EQ(options->lbBwReceivedValue->text(), "--");
    EXPECT_TRUE(
        serveUntil([&] { return log.anyLineHolds("StatusWidget - status line: \"Disconnected from 127.0.0.1\""); }));
}

// A session's end hides only a detached settings window: the control panel stays on the page the
// person chose, and the status line there tells of the end.
TEST_F(ChannelFixture, ASessionsEndLeavesTheControlPanelOnThePersonsPage)
{
    Receiver::ZqMainUI* panel = m_director->controlPanel();
    Receiver::ReceiverSession& session = connectedSession(true);
    panel->optionsPB->click();
    ASSERT_TRUE(serveUntil([panel] { return panel->stackedWidget->currentIndex() == 2; }));
    Utilities::Testing::LogCapture log;

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    ASSERT_TRUE(serveUntil([panel] { return !panel->isConnected() && panel->connectPB->text() == "Connect"; }));
    // The end's last step on the UI thread is the status line's text.
    ASSERT_TRUE(
        serveUntil([&] { return log.anyLineHolds("StatusWidget - status line: \"Disconnected from 127.0.0.1\""); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(panel->stackedWidget->currentIndex(), 2);
    EXPECT_FALSE(panel->homePB->isChecked());
}

// Audio follows the focus: the sender's capture device hears the receiver switch the audio off when
// the program loses the focus and on again when it comes back.
TEST_F(ChannelFixture, TheAudioFocusReachesTheSendersChannel)
{
    for (const auto& setting : kAllOn) {
        set(setting.first, setting.second);
    }
    set("Audio.IsFollowsFocusEnabled", "1");
    Receiver::ReceiverSession& session = connectedSession(true);
    SenderSimulator::AudioPeer* audio = nullptr;
    for (SenderSimulator::Peer* peer : m_simulator->devicePeers()) {
        if (auto* found = dynamic_cast<SenderSimulator::AudioPeer*>(peer)) {
            audio = found;
        }
    }
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->waitForOn(true));
    const auto views = m_director->listActiveDisplayViews();
    ASSERT_EQ(views.size(), 1u);
    m_director->slotFocusIn(views.front());

    m_director->slotApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(audio->waitForOn(false));
    m_director->slotApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(audio->waitForOn(true));
    EXPECT_EQ(audio->switches(), (std::vector<bool>{true, false, true}));
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

std::size_t callsOf(const SenderSimulator::Peer& peer, const std::string& operation)
{
    const auto calls = peer.calls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), operation));
}

// Every channel setting, changed while a session is connected to the simulator, reaches the
// sender through the session's own playback, microphone and clipboard channels.
TEST_F(ChannelFixture, EachChannelSettingReachesTheSenderThroughTheSessionsChannels)
{
    for (const auto& setting : kAllOn) {
        set(setting.first, setting.second);
    }
    // As the program's start does: the director's setting handlers follow the settings.
    m_director->activate();
    Receiver::ReceiverSession& session = connectedSession();
    const auto* audio = peerOf<SenderSimulator::AudioPeer>(*m_simulator);
    const auto* mic = peerOf<SenderSimulator::MicPeer>(*m_simulator);
    const auto* clipboard = peerOf<SenderSimulator::ClipboardPeer>(*m_simulator);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(audio->waitForOn(true));
    const auto lastFormat = [audio] {
        const auto formats = audio->recorderFormats();
        return formats.empty() ? SenderSimulator::StreamFormat{} : formats.back();
    };
    const auto micCalls = [mic](const char* operation) { return callsOf(*mic, operation); };
    const std::size_t micPauses = micCalls("pauseStream");
    const std::size_t clipboardOffs = callsOf(*clipboard, "disable");
    const std::size_t clipboardOns = callsOf(*clipboard, "enable");
    struct Row {
        const char* name;
        const char* key;
        const char* value;
        std::function<bool()> reached;
    };
    const std::vector<Row> rows = {
        {"playbackOff", "Audio.IsEnabled", "0", [audio] { return !audio->isOn(); }},
        {"playbackOn", "Audio.IsEnabled", "1", [audio] { return audio->isOn(); }},
        {"playbackMono", "Audio.IsInStereo", "0",
         [&] {
             return lastFormat() == SenderSimulator::StreamFormat{1, 16, 22050};
         }},
        {"playbackQuality", "Audio.Quality", "2",
         [&] {
             return lastFormat() == SenderSimulator::StreamFormat{1, 16, 44100};
         }},
        {"microphoneOff", "Mic.IsEnabled", "0", [&] { return micCalls("pauseStream") > micPauses; }},
        {"clipboardOff", "Clipboard.IsEnabled", "0", [&] { return callsOf(*clipboard, "disable") > clipboardOffs; }},
        {"clipboardOn", "Clipboard.IsEnabled", "1", [&] { return callsOf(*clipboard, "enable") > clipboardOns; }},
        {"clipboardFilter", "Clipboard.FilterString", "|13|",
         [clipboard] {
             const auto filters = clipboard->filters();
             return !filters.empty() && filters.back() == "|13|";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set(row.key, row.value);
        EXPECT_TRUE(serveUntil(row.reached));
    }
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

// A reconnect opens the channels again and shows the session on the panel again; a sender that
// refuses the keyboard and mouse leaves the input transport without them, on connect and reconnect.
TEST_F(ChannelFixture, AReconnectWithoutKeyboardAndMouseShowsTheSessionAgain)
{
    m_simulator->factory().failWith("createKeybdMouseDevice", [] { throw OrvCore::SessionException(); });
    Receiver::ReceiverSession& session = connectedSession();
    EXPECT_EQ(session.getKeybdMouseSession(), nullptr);
    EXPECT_NE(session.getPenSession(), nullptr);
    Receiver::ZqMainUI* panel = m_director->controlPanel();
    Ui_OptionsWidget* options = panel->optionsForm();
    panel->setNetworkTimeoutEnabled(true);
    // The image-codec rows are refreshed before the panel locks the time-outs again, the audio
    // focus row after.
    std::vector<std::pair<std::string, bool>> timeoutsAtRefresh;
    m_director->settingHandlers().setObserver(
        [&](const Receiver::HandlerRow& row, Receiver::HandlerAction action, const QVariant&) {
            if (action == Receiver::HandlerAction::Domain) {
                timeoutsAtRefresh.emplace_back(row.className, options->generalTimeoutSpinBox->isEnabled());
            }
        });

    emit session.signalReconnected(session);
    // The channels are made away from the UI thread; the settings' locks come back last.
    EXPECT_TRUE(serveUntil([options] { return !options->generalTimeoutSpinBox->isEnabled(); }));
    m_director->settingHandlers().setObserver(nullptr);
    const auto timeoutsOpenAt = [&timeoutsAtRefresh](const std::string& handler) {
        std::vector<bool> seen;
        for (const auto& refresh : timeoutsAtRefresh) {
            if (refresh.first == handler) {
                seen.push_back(refresh.second);
            }
        }
        return seen;
    };
    EXPECT_EQ(timeoutsOpenAt("IsTavixSwiftlaneHandler"), std::vector<bool>{true});
    EXPECT_EQ(timeoutsOpenAt("AudioIsFollowsFocusEnabledHandler"), std::vector<bool>{false});
    EXPECT_EQ(session.getKeybdMouseSession(), nullptr);
    EXPECT_NE(session.getPenSession(), nullptr);
    EXPECT_TRUE(panel->isConnected());
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

// The window picker among a session that never connected and one connected to the sender: each
// session has its thumbnail at its own number, the one not connected cannot be chosen, and the
// choice brings the connected session's window up.
TEST_F(ChannelFixture, TheWindowPickerShowsEverySessionAtItsNumber)
{
    m_director->createSession();
    Receiver::ReceiverSession& session = connectedSession(true);
    const auto views = m_director->listActiveDisplayViews();
    ASSERT_EQ(views.size(), 2u);
    m_director->slotCycleSessionWindows();
    Receiver::WindowSelectWidget* picker = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Receiver::WindowSelectWidget*>(widget); found && found->isVisible()) {
            picker = found;
        }
    }
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->thumbs().size(), 2u);
    EXPECT_FALSE(picker->thumbs()[0]->isConnected());
    EXPECT_TRUE(picker->thumbs()[1]->isConnected());
    EXPECT_EQ(picker->currentThumb(), picker->thumbs()[1]);
    EXPECT_EQ(picker->size(), QSize(440, 220));
    // Key 1 names the session that is not connected: nothing changes.
    picker->slotSelectThumb(0);
    EXPECT_EQ(picker->currentThumb(), picker->thumbs()[1]);

    QSignalSpy chosen(picker, &Receiver::WindowSelectWidget::signalWindowSelected);
    QTest::keyRelease(picker, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<Receiver::DisplayView*>(), views[1]);
    EXPECT_TRUE(m_director->getDisplayViewWindow(1)->isVisible());
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

// The main window is shown and is the active window, as after the person has clicked into it.
bool mainWindowInFront(UIDirector& director)
{
    director.mainWindow()->show();
    director.mainWindow()->activateWindow();
    return serveUntil([&director] { return director.mainWindow()->isActiveWindow(); });
}

// Ctrl-Alt-Del, chosen in the Connection menu while the person is in the main window (which holds
// the menu bar under X11) or pressed on the full toolbar's button (the one its factory would hand
// out), reaches the sender's keyboard device as Control, Alt and Delete held together, and the
// display window has the keyboard again afterwards.
TEST_F(ChannelFixture, CtrlAltDelFromTheMenuAndTheToolbarReachesTheSender)
{
    Receiver::ReceiverSession& session = connectedSession(true);
    auto* peer = peerOf<SenderSimulator::KeyboardMousePeer>(*m_simulator);
    ASSERT_NE(peer, nullptr);
    Receiver::IDisplayViewWindow* window = m_director->getDisplayViewWindow(session.getId());
    window->connected(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(serveUntil([window] { return window->isVisible() && window->isActiveWindow(); }));
    auto* bar = qobject_cast<Receiver::MacMenuBar*>(m_director->menuBar());
    ASSERT_NE(bar, nullptr);
    Receiver::Toolbar toolbar(window);
    toolbar.setVisibility(true);
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    const std::vector<Way> ways = {
        {"connectionMenu", [bar] { bar->sendCtrlAltDelAction()->trigger(); }},
        {"toolbarButton", [&toolbar] { QTest::mouseClick(toolbar.form().ctrlAltDelPB, Qt::LeftButton); }},
    };
    const std::vector<std::string> sequence = {
        "handleDirectKeyInput(0,2,16,false)", "handleDirectKeyInput(0,2,86,false)",
        "handleDirectKeyInput(0,2,88,false)", "handleDirectKeyInput(1,2,16,false)",
        "handleDirectKeyInput(1,2,86,false)", "handleDirectKeyInput(1,2,88,false)"};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The person's click went elsewhere first: the main window is the active one.
        ASSERT_TRUE(mainWindowInFront(*m_director));
        peer->input().clear();
        way.press();
        EXPECT_TRUE(peer->input().waitForCount(sequence.size()));
        EXPECT_EQ(peer->input().sortedTexts(), sequence);
        EXPECT_TRUE(serveUntil([window] { return window->isActiveWindow(); })) << "the display window is in front";
    }
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

// A sender that refused the keyboard channel gets nothing; the request is logged with its reason
// and the display window still takes the keyboard back.
TEST_F(ChannelFixture, CtrlAltDelWithoutAKeyboardChannelIsLoggedAndSendsNothing)
{
    m_simulator->factory().failWith("createKeybdMouseDevice", [] { throw OrvCore::SessionException(); });
    Receiver::ReceiverSession& session = connectedSession(true);
    Receiver::IDisplayViewWindow* window = m_director->getDisplayViewWindow(session.getId());
    window->connected(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(serveUntil([window] { return window->isVisible(); }));
    ASSERT_TRUE(mainWindowInFront(*m_director));
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);

    m_director->sendCtrlAltDel(window);
    EXPECT_TRUE(log.anyLineHolds("UIDirector::sendCtrlAltDel - no keys sent to session 0: "))
        << "one WARN line names the session";
    EXPECT_EQ(peerOf<SenderSimulator::KeyboardMousePeer>(*m_simulator), nullptr);
    EXPECT_TRUE(serveUntil([window] { return window->isActiveWindow(); }));
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

// The question whether the sender prefetches is asked from the UI thread at each connect and when
// the person changes the count; its answer goes to a callback. The UI thread may wait on something
// else meanwhile (a window system's reply, a GL driver's worker) as that answer comes: no wait for
// the sender, which the fixture's watch of the UI thread's calls must not take for one.
TEST_F(ChannelFixture, ThePrefetchQuestionLeavesTheUiThreadFreeWhateverItWaitsOnNext)
{
    Receiver::ReceiverSession& session = connectedSession();
    ASSERT_TRUE(serveUntil([&] { return session.waitForPrefetchAnswers(std::chrono::milliseconds(0)); }));
    m_simulator->senderMain().display().delay("isImagePrefetchEnabled", std::chrono::milliseconds(60));
    forgetUiThreadCalls();

    session.setMaxImageUpdateRequests(3);
    std::mutex elsewhere;
    std::condition_variable neverSignalled;
    QElapsedTimer waited;
    waited.start();
    while (!session.waitForPrefetchAnswers(std::chrono::milliseconds(0))) {
        ASSERT_LT(waited.elapsed(), 20000) << "the sender never answered";
        std::unique_lock<std::mutex> lock(elsewhere);
        neverSignalled.wait_for(lock, std::chrono::milliseconds(20));
    }
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

} // namespace
