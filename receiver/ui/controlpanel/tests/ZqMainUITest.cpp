// The control panel over the real settings table and a director that writes down the launcher's
// calls: its widgets by object name, the connect and disconnect road, the recent senders, the
// statistics texts, the disconnect question, help through the desktop's opener, and the option
// pages' display-choice locks.
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"
#include "receiver/ui/controlpanel/StatusWidget.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqStatusEvent.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "platform/AppServices/AppServices.h"
#include "receiver/audio/NullMixer.h"
#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"
#include "receiver/audio/testing/HoldingMixer.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/VolumeControl.h"
#include "receiver/shell/Error.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Receiver::ZqMainUI;
using Utilities::IProperty;
using Utilities::Testing::processEventsUntil;

namespace {

// A settings table whose display-property queries answer as a test says.
class DisplaySettings : public Receiver::UserProperties {
public:
    bool isAnyPerSessionDisplayPropertyEnabled() override { return perSession; }
    bool isAnyGlobalDisplayPropertyEnabled() override { return global; }
    bool perSession = false;
    bool global = true;
};

// The user at the next message box: answers OK, Cancel, or closes the window without answering,
// and notes the text; or the box goes without any answer (deleted under its own wait).
class NextBox : public QObject {
public:
    enum Answer { Ok, Cancel, CloseWindow, Vanish };
    explicit NextBox(Answer answer) : m_answer(answer) { QCoreApplication::instance()->installEventFilter(this); }
    ~NextBox() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            texts.push_back(box->text());
            QPointer<TavixMessageBox> guard = box;
            const Answer answer = m_answer;
            QTimer::singleShot(0, box, [guard, answer] {
                if (!guard) {
                    return;
                }
                if (answer == CloseWindow) {
                    guard->close();
                } else if (answer == Vanish) {
                    delete guard.data();
                } else {
                    (answer == Ok ? guard->body()->okPB : guard->body()->cancelPB)->click();
                }
            });
        }
        return false;
    }

    std::vector<QString> texts;

private:
    Answer m_answer;
};

class ZqMainUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::Globals::isShowGuiDialogs = true;
    }
    void TearDown() override
    {
        m_panel.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    ZqMainUI& panel()
    {
        if (!m_panel) {
            m_panel = std::make_unique<ZqMainUI>(&m_director, nullptr);
        }
        return *m_panel;
    }
    Ui_OptionsWidget& options() { return *panel().optionsForm(); }
    void set(const char* key, const std::string& value)
    {
        m_table->setPropertyValue(key, value, IProperty::USER_INTERACTION);
    }
    std::string get(const char* key) { return m_table->getPropertyValue(key); }
    QStringList hostField()
    {
        QStringList items;
        for (int i = 0; i < panel().inputComboBox->count(); ++i) {
            items << panel().inputComboBox->itemText(i);
        }
        return items;
    }

    std::shared_ptr<DisplaySettings> m_table = std::make_shared<DisplaySettings>();
    Receiver::Testing::RecordingUIDirector m_director;
    std::unique_ptr<ZqMainUI> m_panel;
};

TEST_F(ZqMainUITest, TheNormalLauncherShowsItsWidgetsByObjectName)
{
    set("RecentSenders", "alpha beta");
    ZqMainUI& p = panel();
    EXPECT_EQ(p.objectName(), "ZqMainUI");
    for (const char* name : {"inputComboBox", "connectPB", "connectTL", "changePB", "connectAllPB", "disconnectPB",
                             "directoryWidget", "helpPB", "feedbackPB", "aboutPB", "optionsPB", "homePB",
                             "footerMessage", "preloader", "connect_ph", "disconnect_ph"}) {
        EXPECT_NE(p.findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_FALSE(p.connectPB->isHidden());
    EXPECT_TRUE(p.directoryWidget->isHidden());
    EXPECT_TRUE(options().settingsButton7->isHidden()) << "the Gestures page is not offered";
    EXPECT_EQ(p.inputComboBox->lineEdit()->placeholderText(), "IP Address or Hostname...");
    EXPECT_EQ(hostField(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(p.inputComboBox->maxCount(), 5);
}

TEST_F(ZqMainUITest, ConnectTrimsTheHostAndTheDirectorsAnswersDriveTheButton)
{
    ZqMainUI& p = panel();
    p.inputComboBox->setEditText("  sender.example:4000 \t");
    p.connectButtonClicked();
    ASSERT_EQ(m_director.launcherCalls, (std::vector<std::string>{"connectToSender sender.example:4000"}));
    EXPECT_FALSE(p.connectPB->isEnabled()) << "no second connect while one is under way";

    p.beginConnect("sender.example:4000");
    EXPECT_TRUE(p.preloader->isVisibleTo(&p)) << "busy while connecting";
    p.connectFailed();
    EXPECT_TRUE(p.connectPB->isEnabled());
    EXPECT_EQ(p.connectPB->text(), "Connect");
    EXPECT_FALSE(p.preloader->isVisibleTo(&p));
    EXPECT_FALSE(p.isConnected());

    p.beginConnect("sender.example:4000");
    p.connected();
    EXPECT_TRUE(p.isConnected());
    EXPECT_EQ(p.connectPB->text(), "Disconnect");
    EXPECT_EQ(p.connectPB->toolTip(), "Disconnects from Sender");
    EXPECT_EQ(p.connectPB->styleSheet(), p.disconnect_ph->styleSheet());
    EXPECT_FALSE(options().enableCredentialsCheckBox->isEnabled()) << "connection options are locked";
    EXPECT_EQ(options().enableCredentialsCheckBox->toolTip(), ZqMainUI::duringConnectionTooltip());

    // Connected, the button disconnects; no session counted as active means no question.
    m_director.launcherCalls.clear();
    p.connectButtonClicked();
    EXPECT_EQ(m_director.launcherCalls, (std::vector<std::string>{"disconnectAll"}));
    EXPECT_FALSE(p.isConnected());
    EXPECT_EQ(p.connectPB->text(), "Connect");
    EXPECT_TRUE(options().enableCredentialsCheckBox->isEnabled());
}

// Return in the host field, as the person presses it, with the launcher in the state the director
// left it: one request per press, whichever of the two roads (the button's click, or the connect
// the director links while a session runs) is in place.
struct ReturnCase {
    const char* name;
    bool connected;
    // The director's link for a running session: none, made, or made and removed again.
    enum { None, Linked, Unlinked } link;
    int presses;
    std::vector<std::string> calls;
    // The director refuses the connect at once, before the click Return set off would land.
    bool refusedAtOnce = false;
};

class HostFieldReturn : public ZqMainUITest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(HostFieldReturn, IsOneRequestPerPress)
{
    const ReturnCase& c = GetParam();
    ZqMainUI& p = panel();
    if (c.connected) {
        p.beginConnect("alpha");
        p.connected();
    }
    if (c.link != ReturnCase::None) {
        p.setupConnectSignals(true, false);
    }
    if (c.link == ReturnCase::Unlinked) {
        p.setupConnectSignals(false, true);
    }
    if (c.refusedAtOnce) {
        m_director.onConnectToSender = [&p](const std::string&) { p.connectFailed(); };
    }
    p.inputComboBox->setEditText("beta");
    for (int i = 0; i < c.presses; ++i) {
        QTest::keyClick(p.inputComboBox->lineEdit(), Qt::Key_Return);
    }
    ASSERT_TRUE(processEventsUntil([&] { return m_director.launcherCalls.size() >= c.calls.size(); }, 5000));
    // A click that Return set off lands 100 ms later: nothing more may arrive by then.
    QTest::qWait(300);
    EXPECT_EQ(m_director.launcherCalls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, HostFieldReturn,
    ::testing::Values(
        ReturnCase{"IdleClicksConnect", false, ReturnCase::None, 1, {"connectToSender beta"}},
        ReturnCase{
            "RunningSessionSwitchesToTheHost", true, ReturnCase::Linked, 1, {"disconnectAll", "connectToSender beta"}},
        ReturnCase{"ASecondPressWhileConnectingAsksNothing",
                   true,
                   ReturnCase::Linked,
                   2,
                   {"disconnectAll", "connectToSender beta"}},
        ReturnCase{"LinkRemovedClicksDisconnect", true, ReturnCase::Unlinked, 1, {"disconnectAll"}},
        // The button is usable again at once: a click set off beside the link would connect again.
        ReturnCase{"ARefusedSwitchIsNotRequestedAgain",
                   true,
                   ReturnCase::Linked,
                   1,
                   {"disconnectAll", "connectToSender beta"},
                   true}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

// While connected with the disconnect warning on, one Return in the host field asks the
// disconnect question once, whatever the answer: the question's own event loop runs while the
// press is still being handled, and the press's second report must not ask again.
class HostFieldReturnQuestion : public ZqMainUITest, public ::testing::WithParamInterface<NextBox::Answer> {};

TEST_P(HostFieldReturnQuestion, OneReturnAsksOnce)
{
    ZqMainUI& p = panel();
    set("IsDisconnectWarningEnabled", "1");
    m_director.activeSessions = 1;
    p.beginConnect("alpha");
    p.connected();
    p.setupConnectSignals(true, false);
    // The host field's list follows the recent senders the connect wrote, by a queued signal: done
    // before the person types.
    QCoreApplication::processEvents();
    p.inputComboBox->setEditText("beta");
    NextBox box(GetParam());
    QTest::keyClick(p.inputComboBox->lineEdit(), Qt::Key_Return);
    // A second question would come from the press's second report, or from a click it set off,
    // within the click's 100 ms.
    QTest::qWait(300);
    EXPECT_EQ(box.texts.size(), 1u);
    const std::vector<std::string> calls = GetParam() == NextBox::Ok
                                               ? std::vector<std::string>{"disconnectAll", "connectToSender beta"}
                                               : std::vector<std::string>{};
    EXPECT_EQ(m_director.launcherCalls, calls);
}

INSTANTIATE_TEST_SUITE_P(Launcher, HostFieldReturnQuestion, ::testing::Values(NextBox::Cancel, NextBox::Ok),
                         [](const ::testing::TestParamInfo<NextBox::Answer>& info) {
                             return std::string(info.param == NextBox::Ok ? "Ok" : "Cancel");
                         });

TEST_F(ZqMainUITest, TheProxyPortFieldTakesPortNumbersOnly)
{
    QLineEdit* port = options().proxyPortLineEdit;
    ASSERT_NE(port->validator(), nullptr);
    for (const auto& entry : std::vector<std::pair<QString, bool>>{
             {"1", true}, {"8080", true}, {"65535", true}, {"0", false}, {"65536", false}, {"80a", false}}) {
        QString text = entry.first;
        int at = 0;
        EXPECT_EQ(port->validator()->validate(text, at) == QValidator::Acceptable, entry.second)
            << entry.first.toStdString();
    }
    QTest::keyClicks(port, "9x9");
    EXPECT_EQ(port->text(), "99") << "a letter typed into the field is refused";
}

TEST_F(ZqMainUITest, LogFileFieldReinitialisesLoggingAndRestoresTheStoredName)
{
    QLineEdit* name = options().logFileLineEdit;
    int reinitialised = 0;
    QObject::connect(Receiver::LoggingManager::Instance(), &Receiver::LoggingManager::signalLogSettingsChanged, name,
                     [&] { ++reinitialised; });
    QTest::keyClicks(name, "x");
    EXPECT_EQ(reinitialised, 0) << "typing alone changes nothing yet";
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(reinitialised, 1);

    // The field's slot for a lost focus puts the stored name back over what was typed.
    set("Log.Filename", "kept.log");
    name->setText("typed.log");
    panel().slotLogfileInputLostFocus();
    EXPECT_EQ(name->text(), QString::fromStdString(get("Log.Filename")));
    EXPECT_NE(name->text(), "typed.log");
}

TEST_F(ZqMainUITest, RecentSendersKeepTheConnectedHostFirstWithinTheLimit)
{
    const struct {
        const char* name;
        const char* recent;
        const char* limit;
        const char* host;
        const char* stored;
        QStringList field;
    } cases[] = {
        {"size 1 keeps only the host", "a b c", "1", "d", "d", {"d"}},
        {"a duplicate moves to the front", "a b c", "5", "b", "b a c", {"b", "a", "c"}},
        {"letter case makes another entry", "host b", "5", "HOST", "HOST host b", {"HOST", "host", "b"}},
        {"the oldest falls off at the limit", "a b c", "3", "d", "d a b", {"d", "a", "b"}},
        {"an empty list", "", "5", "a", "a", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("RecentSenders", c.recent);
        set("MaxSenderListSize", c.limit);
        m_panel.reset();
        panel().beginConnect(c.host);
        panel().connected();
        EXPECT_EQ(get("RecentSenders"), c.stored);
        EXPECT_EQ(hostField(), c.field);
    }
    // Later changes of the list refill the field.
    set("RecentSenders", "x y");
    EXPECT_TRUE(processEventsUntil([&] { return hostField() == QStringList({"x", "y"}); }));
}

TEST_F(ZqMainUITest, StatisticsTextsShowDashesUntilConnected)
{
    const struct {
        double mbits;
        int updates;
        int loss;
        const char* bandwidth;
        const char* updatesText;
        const char* lossText;
    } cases[] = {
        {0.0, 0, 0, "0.00", "0", "0%"},
        {1.5, 30, 5, "1.50", "30", "0.05%"},
        {12.345, 7, 1234, "12.35", "7", "12.34%"},
    };
    ZqMainUI& p = panel();
    p.updateStats(3.0, 3);
    p.updateVessaUdpStats(5, 5, 5);
    for (QLabel* label : {options().lbBwReceivedValue, options().lbFbUpdatesValue, options().lbNetworkLossValue,
                          options().lbCorrectedLossValue, options().lbPeakNetworkLossValue}) {
        EXPECT_EQ(label->text(), "--") << label->objectName().toStdString();
    }
    p.beginConnect("s");
    p.connected();
    for (const auto& c : cases) {
        p.updateStats(c.mbits, c.updates);
        p.updateVessaUdpStats(c.loss, c.loss, c.loss);
        EXPECT_EQ(options().lbBwReceivedValue->text(), c.bandwidth);
        EXPECT_EQ(options().lbFbUpdatesValue->text(), c.updatesText);
        for (QLabel* label :
             {options().lbNetworkLossValue, options().lbCorrectedLossValue, options().lbPeakNetworkLossValue}) {
            EXPECT_EQ(label->text(), c.lossText) << c.loss;
        }
    }
    m_director.activeSessions = 0;
    p.slotDisconnectAll();
    EXPECT_EQ(options().lbNetworkLossValue->text(), "--");
    EXPECT_EQ(options().lbBwReceivedValue->text(), "--");
}

TEST_F(ZqMainUITest, DisconnectAllAsksWhenWarnedAndOnlyOkDisconnects)
{
    const struct {
        const char* name;
        const char* warning;
        int active;
        NextBox::Answer answer;
        bool asked;
        bool disconnected;
    } cases[] = {
        {"warning off", "0", 2, NextBox::Ok, false, true},
        {"no active session", "1", 0, NextBox::Ok, false, true},
        {"ok", "1", 1, NextBox::Ok, true, true},
        {"cancel", "1", 1, NextBox::Cancel, true, false},
        {"closed without an answer", "1", 2, NextBox::CloseWindow, true, false},
        {"gone without any answer", "1", 1, NextBox::Vanish, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("IsDisconnectWarningEnabled", c.warning);
        m_director.activeSessions = c.active;
        m_director.launcherCalls.clear();
        panel().beginConnect("s");
        panel().connected();
        NextBox box(c.answer);
        panel().slotDisconnectAll();
        EXPECT_EQ(!box.texts.empty(), c.asked);
        EXPECT_EQ(!m_director.launcherCalls.empty(), c.disconnected);
        EXPECT_EQ(panel().isConnected(), !c.disconnected);
        if (c.asked) {
            EXPECT_EQ(box.texts.front().contains("sessions"), c.active > 1) << box.texts.front().toStdString();
        }
    }
    EXPECT_EQ(ZqMainUI::disconnectPromptText(false),
              "You have chosen to disconnect your session. You will stay logged in to your account on the remote "
              "system.\n\nTo log out of your remote account instead, select 'Cancel' and log out of your account "
              "directly.\n\nTo finish disconnecting Farlume, select 'Ok'.");
    EXPECT_TRUE(ZqMainUI::disconnectPromptText(true).startsWith(
        "You have chosen to disconnect your sessions. You will stay logged in to your accounts on the remote "
        "systems."));
}

TEST_F(ZqMainUITest, StatusEventsPostedToThePanelReachTheStatusLine)
{
    ZqMainUI& p = panel();
    QCoreApplication::postEvent(&p, new ZqStatusEvent("Connecting to sender", STATUS_IN_PROGRESS));
    EXPECT_TRUE(processEventsUntil([&] { return p.footerMessage->text() == "Connecting to sender"; }));
}

// Help opens the guide through the desktop's opener, found on PATH: here a script that writes down
// what it was asked to open.
TEST_F(ZqMainUITest, HelpOpensTheGuideThroughTheDesktopOpenerOrReportsWhy)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath("opened.txt");
    {
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().toStdString() + ":" + savedPath).c_str(), 1);
    const QString guide =
        QDir::cleanPath(QString::fromStdString(Utilities::getProcessPath()) + "/../Resources/TavixVordaUserGuide.pdf");

    {
        SCOPED_TRACE("no guide");
        QFile::remove(guide);
        NextBox box(NextBox::Ok);
        panel().slotHelp();
        ASSERT_TRUE(processEventsUntil([&] { return !box.texts.empty(); })) << "error shown";
        // A missing guide is told as such, not as a browser that failed to start.
        EXPECT_EQ(box.texts.front(), Receiver::Error::getErrorString(24));
        EXPECT_FALSE(QFile::exists(record));
    }
    {
        SCOPED_TRACE("guide present");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(guide).path()));
        QFile file(guide);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        panel().slotHelp();
        EXPECT_TRUE(processEventsUntil([&] {
            QFile opened(record);
            return opened.open(QIODevice::ReadOnly) && opened.readAll().contains("TavixVordaUserGuide.pdf");
        }));
        QFile::remove(guide);
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

// The display-resolution choices against the per-session and global display properties: which
// choices may be taken, the lock of a choice that is checked and disabled, and the tooltips.
TEST_F(ZqMainUITest, DisplayChoicesFollowTheDisplayPropertiesAndLockEachOther)
{
    const struct {
        const char* name;
        bool perSession;
        bool global;
        const char* matchMutable;
        const char* displayMutable;
        bool checkMatch;
        bool checkDisplay;
        // Expected after the idle set-up: enabled states of none, match, display; checked none.
        bool noneEnabled, matchEnabled, displayEnabled, noneChecked;
        QString displayTip;
    } cases[] = {
        {"free", false, true, "1", "1", false, false, true, true, true, true, QString()},
        {"per-session locks all", true, true, "1", "1", false, false, false, false, false, false,
         ZqMainUI::perSessionTooltip()},
        {"no global properties", false, false, "1", "1", false, false, true, true, false, true,
         ZqMainUI::noDisplayPropertiesTooltip()},
        {"match checked, not mutable: locks the others", false, true, "0", "1", true, false, false, false, false, false,
         QString()},
        {"display checked, not mutable: locks the others", false, true, "1", "0", false, true, false, false, false,
         false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_table->perSession = c.perSession;
        m_table->global = c.global;
        set("IsMatchReceiverResolutionEnabled.IsMutable", c.matchMutable);
        set("UseDisplayProperties.IsMutable", c.displayMutable);
        m_panel.reset();
        ZqMainUI& p = panel();
        QRadioButton* none = options().noResolutionChangeRadioButton;
        QRadioButton* match = options().matchReceiverResolutionRadioButton;
        QRadioButton* display = options().enableDisplayPropertiesRadioButton;
        p.setMatchReceiverResolutionChecked(c.checkMatch);
        p.setUseDisplayPropertiesChecked(c.checkDisplay);
        p.restoreConnectionSettings();
        EXPECT_EQ(none->isEnabled(), c.noneEnabled);
        EXPECT_EQ(match->isEnabled(), c.matchEnabled);
        EXPECT_EQ(display->isEnabled(), c.displayEnabled);
        EXPECT_EQ(none->isChecked(), c.noneChecked);
        if (!c.displayTip.isEmpty()) {
            EXPECT_EQ(display->toolTip(), c.displayTip);
        }
        if (c.perSession) {
            EXPECT_EQ(none->toolTip(), ZqMainUI::perSessionTooltip());
        }
        // Connected: every choice locked with the connection tooltip; back to idle as before.
        p.setConnectionOptionsEnabled(false);
        EXPECT_FALSE(none->isEnabled() || match->isEnabled() || display->isEnabled());
        EXPECT_EQ(match->toolTip(), ZqMainUI::duringConnectionTooltip());
        p.restoreConnectionSettings();
        EXPECT_EQ(match->isEnabled(), c.matchEnabled);
        EXPECT_EQ(display->isEnabled(), c.displayEnabled);
        EXPECT_NE(match->toolTip(), ZqMainUI::duringConnectionTooltip());
    }
}

// Advanced compression against adaptive quality and the text boost, with the experience settings'
// mutability: only a change of state consults it.
TEST_F(ZqMainUITest, CompressionAndAdaptiveQualityFollowTheEnablingRule)
{
    const struct {
        const char* name;
        const char* experienceMutable;
        bool compression;
        bool adaptiveEnabled;
        bool boostEnabled;
    } cases[] = {
        {"compression on disables adaptive and boost", "1", true, false, false},
        {"compression off enables them again", "1", false, true, true},
        {"not mutable: a disabled adaptive box stays disabled", "0", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("Experience.IsMutable", c.experienceMutable);
        set("ImageCodec.IsMutable", "1");
        m_panel.reset();
        ZqMainUI& p = panel();
        p.setReduceBandwidthChecked(true);
        p.setReduceBandwidthChecked(c.compression);
        EXPECT_EQ(options().adjustImageQualityCheckBox->isEnabled(), c.adaptiveEnabled);
        EXPECT_EQ(options().boostCheckBox->isEnabled(), c.boostEnabled);
    }
    // While connected only the check mark changes.
    set("Experience.IsMutable", "1");
    m_panel.reset();
    panel().beginConnect("s");
    panel().connected();
    const bool adaptive = options().adjustImageQualityCheckBox->isEnabled();
    panel().setReduceBandwidthChecked(true);
    EXPECT_TRUE(options().reduceBandwidthCheckBox->isChecked());
    EXPECT_EQ(options().adjustImageQualityCheckBox->isEnabled(), adaptive);
}

// The launcher's modes: which buttons show, what the host field holds, what Connect All and
// Change... ask of the director.
TEST_F(ZqMainUITest, DirectoryAndEmbeddedModesOfferConnectAllAndDisconnectAll)
{
    const struct {
        const char* name;
        bool directory;
        bool embedded;
    } cases[] = {{"directory", true, false}, {"embedded", false, true}, {"both: directory first", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver::Globals::directoryModeReceiver = c.directory;
        Receiver::Globals::isEmbeddedReceiver = c.embedded;
        m_director.directory = "/srv/directory.txt";
        m_director.chosenDirectory = "/srv/other.txt";
        m_director.launcherCalls.clear();
        m_panel.reset();
        ZqMainUI& p = panel();
        EXPECT_TRUE(p.connectPB->isHidden());
        EXPECT_FALSE(p.connectAllPB->isHidden());
        EXPECT_FALSE(p.disconnectPB->isHidden());
        EXPECT_EQ(p.changePB->isHidden(), !c.directory);
        if (c.directory) {
            EXPECT_EQ(p.connectTL->text(), "Directory File:");
            EXPECT_EQ(hostField(), QStringList{"/srv/directory.txt"});
            EXPECT_FALSE(p.inputComboBox->isEditable());
            EXPECT_FALSE(options().reduceBandwidthCheckBox->isEnabled()) << "no advanced compression";
            p.changePB->click();
            EXPECT_EQ(hostField(), QStringList{"/srv/other.txt"}) << "the new file replaces the old one";
            m_director.refreshes = false;
            m_director.chosenDirectory = "/srv/third.txt";
            p.changePB->click();
            EXPECT_EQ(hostField(), QStringList{"/srv/other.txt"}) << "kept when the hosts were not refreshed";
            m_director.refreshes = true;
        }
        m_director.launcherCalls.clear();
        p.connectAllPB->click();
        EXPECT_FALSE(p.connectAllPB->isEnabled());
        p.connectFailed();
        EXPECT_TRUE(p.connectAllPB->isEnabled()) << "a failed connect enables Connect All again";
        if (c.directory) {
            // The director enables Disconnect All while a session is connected.
            EXPECT_FALSE(p.disconnectPB->isEnabled());
            p.setDisconnectEnabled(true);
            p.disconnectPB->click();
        } else {
            p.slotDisconnectAll();
        }
        EXPECT_EQ(m_director.launcherCalls, (std::vector<std::string>{"connectAll", "disconnectAll"}));
    }
    Receiver::Globals::directoryModeReceiver = false;
    Receiver::Globals::isEmbeddedReceiver = false;
}

// The logging rows follow the logging box; a level that matches no entry leaves the choice.
TEST_F(ZqMainUITest, LoggingRowsFollowTheLoggingBox)
{
    ZqMainUI& p = panel();
    Ui_OptionsWidget& o = options();
    p.setFileLoggingChecked(false);
    EXPECT_FALSE(o.logFileLineEdit->isEnabled() || o.logLevelTextLabel->isEnabled());
    p.setLogLevelEnabled(true);
    EXPECT_FALSE(o.logLevelCheckBox->isEnabled()) << "a row changes only while logging is on";
    p.setFileLoggingChecked(true);
    EXPECT_TRUE(o.logFileLineEdit->isEnabled() && o.logfileSizeSpinBox->isEnabled() && o.logLevelCheckBox->isEnabled());
    p.setMaxLogFileSizeEnabled(false);
    EXPECT_FALSE(o.logfileSizeSpinBox->isEnabled() || o.fileSizeSpinTextLabel->isEnabled());
    p.setLoggingControlsEnabled(false);
    EXPECT_FALSE(o.fileLoggingCheckBox->isEnabled() || o.restoreLoggingDefaultsPushButton->isEnabled() ||
                 o.logLevelCheckBox->isEnabled());

    p.setLogLevel("WARN");
    EXPECT_EQ(o.logLevelCheckBox->currentText(), "WARN");
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    // A level is found whatever its letter case; a text that names none changes nothing.
    p.setLogLevel("error");
    EXPECT_EQ(o.logLevelCheckBox->currentText(), "ERROR");
    p.setLogLevel("Warn");
    EXPECT_EQ(o.logLevelCheckBox->currentText(), "WARN");
    EXPECT_TRUE(log.linesWith("Didn't find requested log level in ZqMainUI::setLogLevel").empty());
    p.setLogLevel("chatty");
    EXPECT_EQ(o.logLevelCheckBox->currentText(), "WARN");
    EXPECT_EQ(log.linesWith("Didn't find requested log level in ZqMainUI::setLogLevel").size(), 1u);
}

// The module's one volume control, made before any panel, sets the process-wide master volume of
// playback; the panel's hidden volume row does not drive it.
TEST_F(ZqMainUITest, TheModuleKeepsOneVolumeControlOnTheMasterVolume)
{
    Receiver::VolumeControl& control = ZqMainUI::volumeControl();
    EXPECT_EQ(&control, &ZqMainUI::volumeControl());
    // This platform's mixer keeps no volume: the top of the scale.
    EXPECT_EQ(control.getVolume(), 99);
    const auto mixer = std::make_shared<OrvAudio::Testing::HoldingMixer>();
    OrvAudio::PhysicalAudioDeviceSessionIce::useMixer(mixer);
    control.setVolume(50);
    EXPECT_DOUBLE_EQ(mixer->m_volume, 50 / 99.0);
    EXPECT_EQ(control.getVolume(), 50);
    options().volumeSlider->setValue(10);
    EXPECT_EQ(control.getVolume(), 50);
    OrvAudio::PhysicalAudioDeviceSessionIce::useMixer(std::make_shared<OrvAudio::NullMixer>());
}

// What this platform's settings form shows, and the rules of the audio, hotkey and colorizer rows.
TEST_F(ZqMainUITest, SettingsFormAdjustmentsAndTheRowsThatFollowRules)
{
    ZqMainUI& p = panel();
    Ui_OptionsWidget& o = options();
    for (QWidget* hidden : {static_cast<QWidget*>(o.generalLabel), static_cast<QWidget*>(o.enableCredentialsCheckBox),
                            static_cast<QWidget*>(o.usbControls), static_cast<QWidget*>(o.volumeSlider)}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    EXPECT_FALSE(o.enableAutoHideMenuAndDockCheckBox->isHidden());
    EXPECT_EQ(o.shortcutText->text().toStdString(), Receiver::Globals::HOTKEYS_TEXT);

    // Playback: the dependent controls follow the box as it was before the change.
    p.setSenderAudioEnabled(false);
    p.setSenderAudioEnabled(true);
    EXPECT_FALSE(o.audioStereoCheckBox->isEnabled()) << "the box was clear before this change";
    EXPECT_EQ(o.audioSenderCheckBox->toolTip(), "Click to mute playback");
    p.setSenderAudioEnabled(true);
    EXPECT_TRUE(o.audioStereoCheckBox->isEnabled());
    p.setAudioControlsEnabled(false);
    EXPECT_FALSE(o.audioSenderCheckBox->isEnabled() || o.audioStereoCheckBox->isEnabled());

    p.setHotkeysSetupModeSequenceEnabled(true);
    EXPECT_FALSE(o.quasiModeLineEdit->isEnabled()) << "edited only through Set";
    EXPECT_TRUE(o.createQuasiSequencePushButton->isEnabled() && o.quasiDefaultPushButton->isEnabled());

    m_director.hostnames = {"Alpha.Example", "beta"};
    p.populateRemoteUSBHosts();
    ASSERT_EQ(o.selectSenderComboBox->count(), 2);
    EXPECT_EQ(o.selectSenderComboBox->itemText(0), "alpha.example");
    EXPECT_EQ(o.selectSenderComboBox->itemText(1), "beta");

    p.setColorizerEnabled(false);
    EXPECT_TRUE(o.colorizerCheckBox->isHidden()) << "hidden, not merely disabled";

    // Reset writes the sequence's default back.
    const std::string standard =
        Receiver::UserProperties::getDefaultValue<QString>("Hotkeys.SetupModeSequence").toStdString();
    set("Hotkeys.SetupModeSequence", standard + " 1");
    ASSERT_NE(get("Hotkeys.SetupModeSequence"), standard);
    o.quasiDefaultPushButton->setEnabled(true);
    o.quasiDefaultPushButton->click();
    EXPECT_EQ(get("Hotkeys.SetupModeSequence"), standard);
}

} // namespace
