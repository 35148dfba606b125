// The UI director over the real settings table, the real control panel and the 56 real handlers,
// watched through the handlers' observer.
#include "receiver/director/UIDirector.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/dialogs/AboutDialogManager.h"
#include "receiver/ui/handlers/HandlerRow.h"
#include "receiver/ui/handlers/NetworkHandlers.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/TavixMainHeader.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/windows/MacMenuBar.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Receiver::HandlerAction;
using Receiver::HandlerRow;
using Receiver::UIDirector;
using Receiver::UserProperties;
using Utilities::IProperty;
using Utilities::Testing::LogCapture;

namespace {

// The application as the director sees it: counts the shutdown and exit requests.
class RecordingApplication : public Receiver::IReceiverApplication {
public:
    // The interface demands these three; the tests never go through them, so they return fixed
    // values and null.
    int main(int&, char**, Ice::InitializationData&) override { return 0; }
    int run(int, char**) override { return 0; }
    Receiver::IUiDirector* getDirector() override { return nullptr; }
    void stop() override { ++stops; }
    void exit() override { ++exits; }

    // Counters rather than flags, so that a test can tell a single request from a repeated one:
    // closing the window must leave exactly 1 in both.
    int stops = 0;
    int exits = 0;
};

// The user at the message boxes: notes each box as it shows and answers it with OK or Cancel once
// its show() waits.
class BoxAnswerer : public QObject {
public:
    // What a box looked like at the moment it showed. The texts are copied because the box may be
    // gone by the time the test checks them; owner is only compared as a pointer, never followed.
    struct Seen {
        QString title;
        QString text;
        QWidget* owner;
        bool cancelShown;
    };

    explicit BoxAnswerer(bool ok) : BoxAnswerer(std::vector<bool>{ok}) {}
    // One answer a box, in the order they show; the last one answers every further box.
    explicit BoxAnswerer(std::vector<bool> answers) : m_answers(std::move(answers))
    {
        // Filtering on the application object shows this class the events of other objects too, so
        // it catches boxes that the director opens itself and the test has no pointer to.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BoxAnswerer() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Events for objects of other types give null here and pass through untouched.
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            // Everything is read before the answer is given. isHidden() reports the button's own
            // hidden state, so it tells whether the box offers Cancel without depending on the
            // window around it being visible.
            seen.push_back({box->heading(), box->text(), box->ownerWidget(), !box->body()->cancelPB->isHidden()});
            QPointer<TavixMessageBox> guard = box;
            // The box was just added to seen, so its size is this box's number, counted from 1.
            // With answers {true, false}, box 1 takes index 0, box 2 takes index 1, and box 3
            // takes min(3, 2) - 1 = 1 again. The list must hold at least one answer, or the
            // subtraction leaves no valid index.
            const bool ok = m_answers[std::min(seen.size(), m_answers.size()) - 1];
            // A zero timer fires only once events are processed again, which is when the box waits
            // for its answer; a click during the Show event would come too early. The box is the
            // timer's context, so the click is dropped if the box is destroyed first. The answer
            // is captured by value and belongs to this box alone.
            QTimer::singleShot(0, box, [guard, ok] {
                if (guard) {
                    (ok ? guard->body()->okPB : guard->body()->cancelPB)->click();
                }
            });
        }
        // Returning false lets the event travel on, so the box still shows as usual; this class
        // only watches.
        return false;
    }

    std::vector<Seen> seen;

private:
    // Never shortened as answers are used; the position comes from the size of seen.
    std::vector<bool> m_answers;
};

// A director whose sessions are counted as connected, for the close question.
class ConnectedSessionsDirector : public UIDirector {
public:
    // Passes the base the same values as makeDirector() without a splash. Only the count of active
    // sessions is replaced, so no session has to connect for the close question to appear.
    ConnectedSessionsDirector(int active, Receiver::IReceiverApplication* application)
        : UIDirector(1, nullptr, application, false, nullptr), m_active(active)
    {
    }
    int countActiveSessions() override { return m_active; }

private:
    int m_active;
};

// One observed handler step: the number of its row in the handler table and the kind of action.
// The value that came with it is not kept.
struct Step {
    int number;
    HandlerAction action;
};

// Gives each test a fresh settings table and an observer's record of handler steps. A test usually
// stores its settings first, then calls makeDirector(), and activates the director itself if it
// needs the settings bound. TearDown() destroys the director before the members go, so the
// observer cannot write to m_steps after that vector is gone.
class UIDirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        // Every session the director makes has a display view, which needs the touch preference.
        Receiver::Testing::registerTouchPreference(false);
        // The director is never handed the table, so this registration is what makes it and the
        // test work on the same settings. It has to come before a director is made.
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    void TearDown() override
    {
        // The director goes first, while the table it works on is still registered. The registry
        // entry goes next: create() hands back a registered director, so a leftover entry would
        // leak into a later test. The dialog flag is process-wide and hideErrorDialogs() clears
        // it, so it is set back as well.
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isShowGuiDialogs = true;
    }

    // Makes the director but does not activate it, so a test can look at the state before any
    // setting is bound. The observer is attached at once and so also records the steps of the
    // activation. The returned reference is valid until m_director is reset or replaced.
    UIDirector& makeDirector(bool splash = false)
    {
        m_director = std::make_unique<UIDirector>(1, nullptr, &m_application, splash, nullptr);
        m_director->settingHandlers().setObserver([this](const HandlerRow& row, HandlerAction action, const QVariant&) {
            m_steps.push_back({row.number, action});
        });
        return *m_director;
    }

    // Counts the recorded steps of one kind since m_steps was last cleared, over all rows
    // together.
    int count(HandlerAction action) const
    {
        int n = 0;
        for (const Step& step : m_steps) {
            n += step.action == action ? 1 : 0;
        }
        return n;
    }

    // Emits every bound key's change signal once, as a change of its value would; the number of
    // handler steps that answered.
    int emitEveryBoundKey()
    {
        // Steps from an earlier round or from the activation are dropped, so the returned number
        // covers this round alone.
        m_steps.clear();
        for (const HandlerRow& row : Receiver::handlerTable()) {
            // A row can name a value key, a mutability key or both; an empty string stands for the
            // one it lacks.
            for (const char* key : {row.key, row.mutabilityKey}) {
                if (key[0] != '\0') {
                    Utilities::QProperty& property = *m_table->getQProperty(key);
                    // The signal is raised without changing the value, so the table's content
                    // stays as it was. No drain() follows, which means the returned count holds
                    // only steps that run directly inside the emit.
                    emit property.signalModified(property);
                }
            }
        }
        return static_cast<int>(m_steps.size());
    }

    // Counts keys, not steps: a row with both keys adds 2 here but 3 steps to a round of
    // emitEveryBoundKey(). It serves the failure message.
    static int boundKeyCount()
    {
        int n = 0;
        for (const HandlerRow& row : Receiver::handlerTable()) {
            n += (row.hasKey() ? 1 : 0) + (row.hasMutabilityKey() ? 1 : 0);
        }
        return n;
    }

    // Delivers the events already posted, without running an event loop. Tests call it after
    // changing a setting or a control, because the effects may be queued; checking earlier could
    // see the old state.
    static void drain() { QCoreApplication::sendPostedEvents(); }

    // Declared ahead of the director, as is the application, so both outlive it even if TearDown()
    // did not reset it first.
    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
    RecordingApplication m_application;
    std::unique_ptr<UIDirector> m_director;
    std::vector<Step> m_steps;
};

// Counts handler steps around each activate() and deactivate(). A second binding would show as
// extra steps, and a lost one as missing steps.
TEST_F(UIDirectorTest, ActivatingTwiceBindsOnceAndDeactivatingUnbindsEverySetting)
{
    // A window mode the handler can read, so that its row answers like every other.
    m_table->setPropertyValue("WindowMode", "bordered", IProperty::CODE);
    UIDirector& director = makeDirector();
    EXPECT_EQ(emitEveryBoundKey(), 0) << "bound before activation";

    director.activate();
    director.activate();
    // A value key runs the domain and the widget step, a mutability key the enable step: once each.
    const int expected = [] {
        // A row with both keys adds 3, one with only a value key 2, and one with only a mutability
        // key 1.
        int n = 0;
        for (const HandlerRow& row : Receiver::handlerTable()) {
            n += (row.hasKey() ? 2 : 0) + (row.hasMutabilityKey() ? 1 : 0);
        }
        return n;
    }();
    EXPECT_EQ(emitEveryBoundKey(), expected) << boundKeyCount() << " keys";
    {
        // The total alone could hide one row answering twice while another stays silent, so each
        // row is checked too. A row that never answered reads as 0 through the map's operator[].
        std::map<int, int> perRow;
        for (const Step& step : m_steps) {
            perRow[step.number]++;
        }
        for (const HandlerRow& row : Receiver::handlerTable()) {
            const int want = (row.hasKey() ? 2 : 0) + (row.hasMutabilityKey() ? 1 : 0);
            EXPECT_EQ(perRow[row.number], want) << row.className;
        }
    }
    // A real change of value after the bare signals: the text is read as hexadecimal, with the
    // first two digits, 80, in the top byte.
    m_table->setPropertyValue("ConnectionWarningColor", "80FF0000", IProperty::CODE);
    drain();
    EXPECT_EQ(director.connectionWarningColor(), 0x80FF0000u);

    director.deactivate();
    EXPECT_EQ(emitEveryBoundKey(), 0) << "a binding outlived the deactivation";
    // Were the binding still there, this would turn the colour into 0x10; the old colour staying
    // shows that the director no longer listens.
    m_table->setPropertyValue("ConnectionWarningColor", "10", IProperty::CODE);
    drain();
    EXPECT_EQ(director.connectionWarningColor(), 0x80FF0000u);

    // Activated again, every binding is back, once.
    director.activate();
    // The same number as after the first activation: bindings left from the first time would push
    // it higher.
    EXPECT_EQ(emitEveryBoundKey(), expected);
}

// Filling a widget changes it, and a changed widget normally stores its value as a user's edit.
// This test proves that filling does not set off that second half, and then that a change made
// through the control does.
TEST_F(UIDirectorTest, FillingTheControlPanelShowsTheSettingsAndWritesNothingBack)
{
    const std::map<std::string, std::string> stored = {
        {"Audio.IsEnabled", "0"},     {"Experience.Mode", "AdjustImageQuality"}, {"Experience.MinImageQuality", "7"},
        {"Log.MaxFileSize", "3"},     {"Network.Timeout.Error", "12000"},        {"Hotkeys.IsKeyRepeatEnabled", "0"},
        {"Clipboard.IsEnabled", "0"}, {"Stats.IsColorizerEnabled", "1"},
    };
    for (const auto& entry : stored) {
        m_table->setPropertyValue(entry.first, entry.second, IProperty::CODE);
    }
    m_table->setPropertyValue("Audio.IsInStereo.IsMutable", "0", IProperty::CODE);
    // The notices of these writes are delivered before a director exists, so what follows comes
    // from the activation and not from late changes.
    drain();
    UIDirector& director = makeDirector();
    director.activate();
    drain();

    // Each property remembers who wrote it last. The loop covers the whole table, not just the
    // stored keys, so a control that writes to some other setting is found too.
    for (const auto& entry : m_table->properties()) {
        EXPECT_NE(entry.second->getSource(), IProperty::USER_INTERACTION) << entry.first << " was written back";
    }
    // The source mark shows who wrote last; this shows that the texts also survived the trip
    // through the widgets unchanged.
    for (const auto& entry : stored) {
        EXPECT_EQ(m_table->getPropertyValue(entry.first), entry.second) << entry.first;
    }
    QWidget* pages = director.controlPanel()->optionsWidget();
    EXPECT_FALSE(pages->findChild<QAbstractButton*>("audioSenderCheckBox")->isChecked());
    EXPECT_TRUE(pages->findChild<QAbstractButton*>("adjustImageQualityCheckBox")->isChecked());
    EXPECT_FALSE(pages->findChild<QAbstractButton*>("enableKeyRepeatCheckBox")->isChecked());
    EXPECT_TRUE(pages->findChild<QAbstractButton*>("colorizerCheckBox")->isChecked());
    // The setting holds 12000 while the spin box shows 12, so the widget works in units of a
    // thousand.
    EXPECT_EQ(director.controlPanel()->optionsForm()->generalTimeoutSpinBox->value(), 12);
    // The stereo box is greyed by its lock, Audio.IsInStereo.IsMutable = 0, which was set before
    // the activation.
    EXPECT_FALSE(pages->findChild<QWidget*>("audioStereoCheckBox")->isEnabled());
    // Guards the checks above against passing for the wrong reason: a director that filled nothing
    // would write nothing back either.
    EXPECT_GT(count(HandlerAction::Domain), 30);

    // The same control moved by the user does write: the check above can see a write-back.
    pages->findChild<QAbstractButton*>("audioSenderCheckBox")->setChecked(true);
    drain();
    EXPECT_EQ(m_table->getPropertyValue("Audio.IsEnabled"), "1");
    EXPECT_EQ(m_table->getQProperty("Audio.IsEnabled")->getSource(), IProperty::USER_INTERACTION);
}

// Checks the link between getters and table rows in both directions: each getter must find its
// row, type and handler object, and each getter named by a row must be in the director's list.
TEST_F(UIDirectorTest, EachHandlerGetterReturnsTheHandlerOfTheRowThatNamesItThroughItsFace)
{
    UIDirector& director = makeDirector();
    // The handler is held as a plain QObject pointer, so getters with different return types fit
    // one array and can be compared by identity.
    struct Getter {
        const char* name;
        QObject* handler;
        Receiver::HandlerValueType face;
    };
// Turns one entry of the director's getter list into a Getter. #getter gives the name as text for
// the table lookup, while the same token makes the call, so the name and the handler cannot drift
// apart.
#define TELVANE_GETTER_ROW(Face, getter) {#getter, director.getter(), Receiver::HandlerValueType::Face},
    const Getter getters[] = {TELVANE_DIRECTOR_HANDLER_GETTERS(TELVANE_GETTER_ROW)};
#undef TELVANE_GETTER_ROW
    std::set<std::string> listed;
    for (const Getter& getter : getters) {
        listed.insert(getter.name);
        const auto& table = Receiver::handlerTable();
        // The names are compared as strings; comparing the char pointers would test addresses
        // instead of text.
        const auto row = std::find_if(table.begin(), table.end(), [&](const Receiver::HandlerRow& each) {
            return std::string(each.getter) == getter.name;
        });
        // Must stop the test here, since the lines below follow the iterator.
        ASSERT_NE(row, table.end()) << getter.name;
        EXPECT_EQ(row->type, getter.face) << getter.name;
        EXPECT_NE(getter.handler, nullptr) << getter.name;
        EXPECT_EQ(getter.handler, director.settingHandlers().handler(row->number)) << getter.name;
    }
    // Every getter the table names is one of the director's.
    for (const Receiver::HandlerRow& row : Receiver::handlerTable()) {
        // Rows without a getter carry an empty name and are passed over.
        if (row.getter[0] != '\0') {
            EXPECT_EQ(listed.count(row.getter), 1u) << row.getter;
        }
    }
}

// Follows the three proxy settings through their whole round: setting to control, control to
// setting, and the locks. Address and port fields are enabled only when the box is checked and
// their own lock is open, so both conditions are tried separately and together.
TEST_F(UIDirectorTest, TheProxyFieldsShowTheirSettingsWriteTheUsersChangesAndFollowTheirLocks)
{
    m_table->setPropertyValue("Network.ProxyEnabled", "1", IProperty::CODE);
    m_table->setPropertyValue("Network.ProxyAddress", "proxy.example", IProperty::CODE);
    m_table->setPropertyValue("Network.ProxyPort", "3128", IProperty::CODE);
    drain();
    UIDirector& director = makeDirector();
    director.activate();
    drain();
    Ui_OptionsWidget& form = *director.controlPanel()->optionsForm();
    // The getters return their own types, so both sides are brought to QObject pointers to check
    // that they are one and the same object.
    EXPECT_EQ(static_cast<QObject*>(director.getNetworkProxyEnabledHandler()),
              director.settingHandlers().handler(Receiver::NetworkProxyEnabledHandler::NUMBER));
    EXPECT_EQ(static_cast<QObject*>(director.getNetworkProxyAddressHandler()),
              director.settingHandlers().handler(Receiver::NetworkProxyAddressHandler::NUMBER));
    EXPECT_EQ(static_cast<QObject*>(director.getNetworkProxyPortHandler()),
              director.settingHandlers().handler(Receiver::NetworkProxyPortHandler::NUMBER));

    // The stored values are shown and nothing is written back.
    EXPECT_TRUE(form.enableProxyCheckBox->isChecked());
    EXPECT_EQ(form.proxyAddressLineEdit->text(), "proxy.example");
    EXPECT_EQ(form.proxyPortLineEdit->text(), "3128");
    // All three are enabled because the box is checked and no lock has been set.
    for (QWidget* widget :
         {static_cast<QWidget*>(form.proxyAddressLineEdit), static_cast<QWidget*>(form.proxyPortLineEdit),
          static_cast<QWidget*>(form.proxyAddressTextLabel)}) {
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    }
    // A source still reading CODE means that showing the values did not count as an edit by the
    // user.
    for (const char* key : {"Network.ProxyEnabled", "Network.ProxyAddress", "Network.ProxyPort"}) {
        EXPECT_EQ(m_table->getQProperty(key)->getSource(), IProperty::CODE) << key;
    }

    // A setting changed elsewhere replaces the text but leaves the cursor where the user had it.
    form.proxyAddressLineEdit->setCursorPosition(3);
    m_table->setPropertyValue("Network.ProxyAddress", "proxy.example.org", IProperty::CODE);
    drain();
    EXPECT_EQ(form.proxyAddressLineEdit->text(), "proxy.example.org");
    // QLineEdit::setText() alone moves the cursor to the end, which would be 17 here, so the
    // position has to be put back after the text is replaced.
    EXPECT_EQ(form.proxyAddressLineEdit->cursorPosition(), 3);

    // The user's edits are stored as the settings.
    form.proxyPortLineEdit->setText("8080");
    drain();
    EXPECT_EQ(m_table->getPropertyValue("Network.ProxyPort"), "8080");
    EXPECT_EQ(m_table->getQProperty("Network.ProxyPort")->getSource(), IProperty::USER_INTERACTION);

    // Each lock disables its own control; a field stays off while the box is unchecked.
    struct Lock {
        const char* key;
        QWidget* control;
    };
    // Each lock is opened again before the next one is closed, so every round starts with the
    // three controls enabled and blames only its own lock.
    for (const Lock& lock : {Lock{"Network.ProxyEnabled.IsMutable", form.enableProxyCheckBox},
                             Lock{"Network.ProxyAddress.IsMutable", form.proxyAddressLineEdit},
                             Lock{"Network.ProxyPort.IsMutable", form.proxyPortLineEdit}}) {
        SCOPED_TRACE(lock.key);
        m_table->setPropertyValue(lock.key, "0", IProperty::CODE);
        drain();
        EXPECT_FALSE(lock.control->isEnabled());
        m_table->setPropertyValue(lock.key, "1", IProperty::CODE);
        drain();
        EXPECT_TRUE(lock.control->isEnabled());
    }
    m_table->setPropertyValue("Network.ProxyPort.IsMutable", "0", IProperty::CODE);
    drain();
    // The label beside the port field is greyed along with it.
    EXPECT_FALSE(form.proxyPortTextLabel->isEnabled());
    EXPECT_TRUE(form.proxyAddressLineEdit->isEnabled()) << "only its own field is locked";

    form.enableProxyCheckBox->setChecked(false);
    drain();
    EXPECT_EQ(m_table->getPropertyValue("Network.ProxyEnabled"), "0");
    EXPECT_EQ(m_table->getQProperty("Network.ProxyEnabled")->getSource(), IProperty::USER_INTERACTION);
    EXPECT_FALSE(form.proxyAddressLineEdit->isEnabled());
    // Closing and reopening the lock makes its handler run while the box is off. A handler that
    // looked at the lock alone would enable the field at the second step.
    m_table->setPropertyValue("Network.ProxyAddress.IsMutable", "0", IProperty::CODE);
    m_table->setPropertyValue("Network.ProxyAddress.IsMutable", "1", IProperty::CODE);
    drain();
    EXPECT_FALSE(form.proxyAddressLineEdit->isEnabled()) << "unlocked, but the box is off";
    form.enableProxyCheckBox->setChecked(true);
    drain();
    EXPECT_TRUE(form.proxyAddressLineEdit->isEnabled());
    // The port's lock has stayed at 0 since it was closed above, so checking the box gives back
    // the address field alone.
    EXPECT_FALSE(form.proxyPortLineEdit->isEnabled()) << "checking the box does not lift the port's lock";
}

// The proxy port field takes what a port can be: letters, a sign and a sixth digit that the person
// types reach neither the field nor the setting.
TEST_F(UIDirectorTest, TheProxyPortFieldTakesOnlyAPortsDigits)
{
    // The field is enabled only while the proxy box is checked, and a disabled field would take no
    // typing.
    m_table->setPropertyValue("Network.ProxyEnabled", "1", IProperty::CODE);
    drain();
    UIDirector& director = makeDirector();
    director.activate();
    drain();
    QLineEdit* field = director.controlPanel()->optionsForm()->proxyPortLineEdit;
    ASSERT_TRUE(field->isEnabled());
    struct Typed {
        const char* keys;
        const char* kept;
    };
    // In "8o8-0" the letter and the minus sign are dropped, leaving 880. Of "6553599" the first
    // five digits stay and the last two find no room.
    for (const Typed& typed : {Typed{"8o8-0", "880"}, Typed{"6553599", "65535"}}) {
        SCOPED_TRACE(typed.keys);
        // Text left from the round before would use up part of the allowed length.
        field->clear();
        // Sends the text key by key, as a person would type it, so each character meets the
        // field's input check on its own.
        QTest::keyClicks(field, QString::fromLatin1(typed.keys));
        drain();
        EXPECT_EQ(field->text(), QString::fromLatin1(typed.kept));
        EXPECT_EQ(m_table->getPropertyValue("Network.ProxyPort"), typed.kept);
    }
}

// A third condition joins the box and the locks: while the connection options are off, the proxy
// controls stay disabled whatever the settings do. When the options return, the state is worked
// out from the current settings, not from what was enabled before.
TEST_F(UIDirectorTest, AConnectionHoldsTheProxyControlsAndIdleGivesBackOnlyWhatTheirLocksAllow)
{
    m_table->setPropertyValue("Network.ProxyEnabled", "1", IProperty::CODE);
    drain();
    UIDirector& director = makeDirector();
    director.activate();
    drain();
    Receiver::ZqMainUI& panel = *director.controlPanel();
    Ui_OptionsWidget& form = *panel.optionsForm();
    // The order matters, since the expected lists below are read by position: box, address label,
    // address field, port label, port field.
    QWidget* controls[] = {form.enableProxyCheckBox, form.proxyAddressTextLabel, form.proxyAddressLineEdit,
                           form.proxyPortTextLabel, form.proxyPortLineEdit};
    // Takes a snapshot of all five controls, so that one comparison shows which of them differ.
    const auto enabled = [&controls] {
        std::vector<bool> states;
        for (QWidget* control : controls) {
            states.push_back(control->isEnabled());
        }
        return states;
    };
    const std::vector<bool> none(5, false);
    ASSERT_EQ(enabled(), std::vector<bool>(5, true));

    // While connected, nothing a setting does elsewhere gives the user a proxy control back.
    panel.setConnectionOptionsEnabled(false);
    EXPECT_EQ(enabled(), none);
    // Each setting goes off and then on again. The "1" steps are the risky ones, as each would
    // enable a control if the connection were not taken into account. The pairs also leave every
    // lock open and the proxy switched on for the next part.
    const std::pair<const char*, const char*> changes[] = {
        {"Network.ProxyEnabled.IsMutable", "0"}, {"Network.ProxyEnabled.IsMutable", "1"},
        {"Network.ProxyAddress.IsMutable", "0"}, {"Network.ProxyAddress.IsMutable", "1"},
        {"Network.ProxyPort.IsMutable", "0"},    {"Network.ProxyPort.IsMutable", "1"},
        {"Network.ProxyEnabled", "0"},           {"Network.ProxyEnabled", "1"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(std::string(change.first) + "=" + change.second);
        m_table->setPropertyValue(change.first, change.second, IProperty::CODE);
        drain();
        EXPECT_EQ(enabled(), none);
    }
    // Disabling holds back the user, not the display: the box still follows its setting while
    // connected.
    EXPECT_TRUE(form.enableProxyCheckBox->isChecked());

    // Back to idle: the box's own lock stays, and the rows follow the checked box.
    m_table->setPropertyValue("Network.ProxyEnabled.IsMutable", "0", IProperty::CODE);
    m_table->setPropertyValue("Network.ProxyPort.IsMutable", "0", IProperty::CODE);
    drain();
    panel.restoreConnectionSettings();
    // The box is off through its own lock, the address label and field are on because the box is
    // checked and their lock is open, and the port label and field are off through the port's
    // lock.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, false, false}));
    // The plain switch off and on must reach the same result as restoreConnectionSettings(), or a
    // control could come back despite its lock.
    panel.setConnectionOptionsEnabled(false);
    panel.setConnectionOptionsEnabled(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, false, false}));
}

// Fills one page directly, without activating the director, and compares the order in which the
// rows' values are applied.
TEST_F(UIDirectorTest, TheHotkeysPageIsFilledInItsOwnOrder)
{
    UIDirector& director = makeDirector();
    m_steps.clear();
    director.initHotkeysTabProperties();
    std::vector<int> domainOrder;
    for (const Step& step : m_steps) {
        // Each value also brings other kinds of steps; keeping one kind leaves a single entry for
        // each row.
        if (step.action == HandlerAction::Domain) {
            domainOrder.push_back(step.number);
        }
    }
    // The rows do not run in ascending number, so filling the page by row number would fail here.
    EXPECT_EQ(domainOrder, (std::vector<int>{33, 32, 31, 34}));
}

// The network page after the director's activation: the time-outs, then the proxy box, its port and
// its address, each value before the lock that governs its control.
TEST_F(UIDirectorTest, TheNetworkPageIsFilledInTheOrderOfItsRows)
{
    UIDirector& director = makeDirector();
    m_steps.clear();
    director.initControlPanelProperties();
    std::vector<std::pair<std::string, std::string>> network;
    for (const Step& step : m_steps) {
        const HandlerRow& row = Receiver::handlerRow(step.number);
        // A row without a value key goes by its mutability key, which is why
        // Network.Timeout.IsMutable stands in the list under its own name.
        const std::string key = row.hasKey() ? row.key : row.mutabilityKey;
        // rfind() with position 0 can match only at the start, so this asks whether the key begins
        // with the prefix.
        const bool onPage = key.rfind("Network.Timeout.", 0) == 0 || key.rfind("Network.Proxy", 0) == 0;
        // The widget step is skipped because it belongs to the same value as the domain step and
        // would only double the entry.
        if (onPage && step.action != HandlerAction::Ui) {
            network.emplace_back(key, step.action == HandlerAction::Domain ? "value" : "lock");
        }
    }
    // A row with both keys appears twice under its value key, first as "value" and then as "lock";
    // a row with only a lock appears once.
    EXPECT_EQ(network, (std::vector<std::pair<std::string, std::string>>{{"Network.Timeout.IsMutable", "lock"},
                                                                         {"Network.Timeout.IsGuiEnabled", "lock"},
                                                                         {"Network.Timeout.Error", "value"},
                                                                         {"Network.Timeout.Error", "lock"},
                                                                         {"Network.Timeout.Warning", "value"},
                                                                         {"Network.Timeout.Warning", "lock"},
                                                                         {"Network.Timeout.Dialog", "value"},
                                                                         {"Network.Timeout.Dialog", "lock"},
                                                                         {"Network.ProxyEnabled", "value"},
                                                                         {"Network.ProxyEnabled", "lock"},
                                                                         {"Network.ProxyPort", "value"},
                                                                         {"Network.ProxyPort", "lock"},
                                                                         {"Network.ProxyAddress", "value"},
                                                                         {"Network.ProxyAddress", "lock"}}));
}

// The last session's end: the USB controls follow their locks again before Return in the host
// field goes back to clicking Connect, and the experience controls after.
TEST_F(UIDirectorTest, TheLastSessionsEndUnlocksTheUsbControlsBeforeReturnClicksConnectAgain)
{
    UIDirector& director = makeDirector();
    // front() below needs at least one session, so the test has to stop if there is none.
    ASSERT_EQ(director.getSessions().size(), 1u);
    Receiver::IReceiverSession& session = *director.getSessions().front();
    director.controlPanel()->setupConnectSignals(true, false);
    // Started after setupConnectSignals() above, so what that call logs cannot be mistaken for a
    // line from the session's end.
    LogCapture log;
    std::vector<std::string> order;
    // Turns a log line into an entry of the order. It runs before each handler step is noted, so a
    // line logged between the third and fourth steps lands between them. It is added once, however
    // often the line is looked up.
    const auto noteReturn = [&] {
        const bool clicks = log.anyLineHolds("ZqMainUI::setupConnectSignals - Return in the host field clicks");
        if (clicks && std::find(order.begin(), order.end(), "Return clicks") == order.end()) {
            order.emplace_back("Return clicks");
        }
    };
    // Replaces the observer set by makeDirector(), so m_steps stays empty in this test and the
    // steps go into the local order.
    director.settingHandlers().setObserver([&](const HandlerRow& row, HandlerAction action, const QVariant&) {
        noteReturn();
        if (action == HandlerAction::Enable) {
            order.emplace_back(row.className);
        }
    });

    emit session.signalDisconnected(session);
    drain();
    // Looks once more for a line logged after the last handler step, which no later step would
    // pick up.
    noteReturn();
    EXPECT_EQ(order,
              (std::vector<std::string>{"UsbIsMutableHandler", "UsbIsEnabledHandler", "UsbActiveSessionHandler",
                                        "Return clicks", "ExperienceIsMutableHandler", "ExperienceModeHandler"}));
}

// One setting text and the colour it must give. logged is true when the text cannot be read as a
// number, in which case the parser returns false and the slot logs the failure.
struct ColourCase {
    const char* name;
    const char* text;
    unsigned colour;
    bool logged;
};

class ConnectionWarningColourTest : public UIDirectorTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ConnectionWarningColourTest, TheSettingGivesTheOverlayColour)
{
    const ColourCase& c = GetParam();
    // A start value that no case expects, so a parser that leaves its output untouched on failure
    // is caught: "red" must set it to 0.
    unsigned parsed = 12345;
    // An empty text counts as read, with colour 0, so it returns true; "red" returns false.
    EXPECT_EQ(UIDirector::parseConnectionWarningColor(c.text, parsed), !c.logged);
    EXPECT_EQ(parsed, c.colour);
    if (c.text[0] == '\0') {
        // The settings table keeps no empty value for this key (it falls back to its default), so an
        // empty text reaches the director only through a reading like the one above.
        return;
    }

    UIDirector& director = makeDirector();
    director.activate();
    // Moves the setting away first, so that the text under test is a real change and its colour
    // cannot be left over from earlier.
    m_table->setPropertyValue("ConnectionWarningColor", "01020304", IProperty::CODE);
    drain();
    LogCapture log(Utilities::Log::DEBUG);
    m_table->setPropertyValue("ConnectionWarningColor", c.text, IProperty::CODE);
    drain();
    // An unreadable text does not keep the previous colour: after 0x01020304, "red" gives 0.
    EXPECT_EQ(director.connectionWarningColor(), c.colour);
    EXPECT_EQ(log.anyLineHolds(std::string("UIDirector::slotConnectionWarningColorProp - ConnectionWarningColor "
                                           "conversion failed for string: ") +
                               c.text),
              c.logged);
}

// The name of each case becomes part of the test's name, so it may hold only letters, digits and
// underscores. "0x1F" shows that a hexadecimal prefix is accepted and gives 31.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectionWarningColourTest,
                         ::testing::Values(ColourCase{"argb", "80FF0000", 0x80FF0000u, false},
                                           ColourCase{"empty", "", 0u, false}, ColourCase{"word", "red", 0u, true},
                                           ColourCase{"prefixed", "0x1F", 0x1Fu, false}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// The count changes three places in the text: "is one" or "are 3", "session" or "sessions" after
// it, and the same word again in the question.
TEST_F(UIDirectorTest, CloseConfirmationNamesTheActiveSessions)
{
    EXPECT_EQ(UIDirector::closeConfirmationText(1).toStdString(),
              "There is one active session.\n\nYour programs will continue to run even though you will be "
              "disconnected.\n\nDo you want to disconnect the session?");
    EXPECT_EQ(UIDirector::closeConfirmationText(3).toStdString(),
              "There are 3 active sessions.\n\nYour programs will continue to run even though you will be "
              "disconnected.\n\nDo you want to disconnect the sessions?");
}

TEST_F(UIDirectorTest, ClosingTheMainWindowWithoutActiveSessionsStopsWithoutAsking)
{
    UIDirector& director = makeDirector();
    director.showMainUI();
    // A QPointer turns null when its window is destroyed, which is what the check below relies on;
    // a plain pointer could not show it.
    QPointer<TavixMainWindow> window = director.mainWindow();
    LogCapture log(Utilities::Log::INFO);
    EXPECT_TRUE(window->close());
    // Outside an event loop, ordinary delivery of posted events leaves deferred deletions waiting.
    // Naming the type carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_application.stops, 1);
    EXPECT_EQ(m_application.exits, 1);
    EXPECT_TRUE(log.anyLineHolds("The main window was closed; stopping"));
    EXPECT_TRUE(window.isNull());
    // The panel sits inside the window as its central widget and goes with it, so the director
    // must answer null instead of an old pointer.
    EXPECT_EQ(director.getControlPanel(), nullptr);
}

// One way to close the main window: how many sessions count as active, what the user answers, and
// which settings apply.
struct CloseCase {
    const char* name;
    int active;
    bool answerOk;
    // Whether the person asked for a question before every disconnect as well.
    bool disconnectWarning;
};

class CloseQuestionTest : public UIDirectorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestionTest, ClosingWithActiveSessionsAsksAndOnlyAYesStops)
{
    const CloseCase& c = GetParam();
    // Made directly because makeDirector() builds the plain class. Keeping it in m_director still
    // lets TearDown() destroy it.
    m_director = std::make_unique<ConnectedSessionsDirector>(c.active, &m_application);
    m_table->setPropertyValue("IsDisconnectWarningEnabled", c.disconnectWarning ? "1" : "0", IProperty::CODE);
    m_director->showMainUI();
    QPointer<TavixMainWindow> window = m_director->mainWindow();
    // A further question would be answered Cancel: the close question is the only one asked.
    BoxAnswerer user({c.answerOk, false});
    // The question is asked and answered inside close(): the answerer's click arrives while the
    // box waits, so the decision is made when the call returns.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With the disconnect warning on, a second question would appear here as a second entry.
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].title.toStdString(), "The Receiver");
    EXPECT_EQ(user.seen[0].text, UIDirector::closeConfirmationText(c.active));
    EXPECT_TRUE(user.seen[0].cancelShown);
    EXPECT_EQ(m_application.stops, c.answerOk ? 1 : 0);
    EXPECT_EQ(m_application.exits, c.answerOk ? 1 : 0);
    // Yes destroys the window; No must leave it alive, which the checks below rely on when they
    // use it.
    EXPECT_EQ(window.isNull(), c.answerOk);
    if (!c.answerOk) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_NE(m_director->getControlPanel(), nullptr);
    }
}

// Both answers are tried with the disconnect warning off and on, since that setting must not add a
// question of its own.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         ::testing::Values(CloseCase{"oneSessionYes", 1, true, false},
                                           CloseCase{"threeSessionsNo", 3, false, false},
                                           CloseCase{"oneSessionYesWithTheDisconnectWarning", 1, true, true},
                                           CloseCase{"twoSessionsNoWithTheDisconnectWarning", 2, false, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(UIDirectorTest, AMessageIsShownOverTheControlPanelWhileDialogsAreOn)
{
    Utilities::CustomEventInvoker::initMainThreadId();
    UIDirector& director = makeDirector();
    director.showErrorDialogs();
    BoxAnswerer user(true);
    director.show(Messages::Id::MORVEL_GRAPH_INTERNAL_FAILURE, "decoder lost");
    // The box does not have to appear during show(), so events are processed until it is seen. The
    // limit of 50 passes makes a missing box fail the check below instead of hanging the test.
    for (int i = 0; i < 50 && user.seen.empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].owner, director.controlPanel());
    // The user reads the wording that belongs to the message id.
    EXPECT_TRUE(user.seen[0].text.contains("Internal failure")) << user.seen[0].text.toStdString();

    director.hideErrorDialogs();
    director.show(Messages::Id::MORVEL_GRAPH_INTERNAL_FAILURE, "decoder lost");
    QCoreApplication::processEvents();
    // Still the one box from before: with dialogs off, the same message opens none.
    EXPECT_EQ(user.seen.size(), 1u);
}

TEST_F(UIDirectorTest, ConnectingPrintsTheSettingsWithoutTheirSecrets)
{
    UIDirector& director = makeDirector();
    // Creates the keys of session 0, which must exist before the next lines give them values.
    director.createPerSessionProperties(0);
    m_table->setPropertyValue("Session.0.Password", "hunter2", IProperty::COMMANDLINE);
    m_table->setPropertyValue("Session.0.Hostname", "sender.example", IProperty::COMMANDLINE);
    // The flag is process-wide, so its old value is kept and put back right after the call, before
    // a check can fail.
    const bool embedded = Receiver::Globals::isEmbeddedReceiver;
    Receiver::Globals::isEmbeddedReceiver = true;
    LogCapture log(Utilities::Log::INFO);
    director.connectAll();
    Receiver::Globals::isEmbeddedReceiver = embedded;
    // Also gives the next check its meaning: an empty log would hold no password either.
    EXPECT_TRUE(log.anyLineHolds("Session.0.Hostname=sender.example"));
    EXPECT_FALSE(log.anyLineHolds("hunter2"));
}

TEST_F(UIDirectorTest, TheDirectorFreesTheWindowsItMade)
{
    UIDirector& director = makeDirector();
    QPointer<TavixMainWindow> window = director.mainWindow();
    QPointer<Receiver::ZqMainUI> panel = director.controlPanel();
    QPointer<Receiver::AboutDialogManager> about = director.aboutDialog();
    // The pointers must be set to begin with, or their being null after the reset would prove
    // nothing.
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(panel.isNull());
    ASSERT_FALSE(about.isNull());
    EXPECT_EQ(director.getControlPanel(), panel.data());
    EXPECT_EQ(window->getCentralWidget(), panel.data());
    m_director.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(about.isNull());
}

// The framed window around the control panel is untitled: the window's own title and its
// header's label.
TEST_F(UIDirectorTest, TheMainWindowIsAnUntitledFrameAroundTheControlPanel)
{
    // The director is not activated or shown here; the frame is already complete once it is made.
    UIDirector& director = makeDirector();
    TavixMainWindow* window = director.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "");
    ASSERT_NE(window->mainHeader(), nullptr);
    EXPECT_EQ(window->mainHeader()->title->text().toStdString(), "");
    // The panel is placed inside the frame's scroll area, not directly on the window.
    EXPECT_EQ(window->scrollArea->widget(), director.controlPanel());
}

TEST_F(UIDirectorTest, TheSplashEndsWhenTheMainWindowShows)
{
    Receiver::Globals::isEmbeddedReceiver = false;
    UIDirector& director = makeDirector(true);
    // The splash depends on a picture in the build's resources. Without it there is nothing to
    // end, so the test is skipped instead of failing.
    if (director.splashScreen() == nullptr) {
        GTEST_SKIP() << "no splash picture in this build's resources";
    }
    director.showMainUI();
    EXPECT_EQ(director.splashScreen(), nullptr);
    // Destroying a splash that has already ended must be harmless, since showing the main window
    // may have come first.
    director.destroySplashScreen();
    EXPECT_EQ(director.splashScreen(), nullptr);
}

TEST_F(UIDirectorTest, MessagesAreLoggedAndShownOnlyWhileDialogsAreOn)
{
    // Unlike the directors of makeDirector(), one made by create() is entered in the registry,
    // which the lookup by interface below and the check on a second director need.
    auto director = UIDirector::create(0, nullptr, &m_application, false, nullptr);
    ASSERT_TRUE(director);
    director->hideErrorDialogs();
    EXPECT_FALSE(Receiver::Globals::isShowGuiDialogs.load());
    auto display = Crestal::CrestalRegistry::instance()->get<MediaStream::IDisplayMessage>("UIDirector");
    LogCapture log(Utilities::Log::DEBUG);
    bool closed = false;
    display->show(Messages::Id::MORVEL_GRAPH_INTERNAL_FAILURE, "decoder lost", [&closed] { closed = true; });
    EXPECT_TRUE(log.anyLineHolds("UIDirector::show - (MORVEL_GRAPH_INTERNAL_FAILURE) decoder lost"));
    // The callback runs even though no box was shown, so a caller waiting for the message to be
    // closed is not left waiting.
    EXPECT_TRUE(closed);
    EXPECT_EQ(UIDirector::messageIdText(Messages::Id::MORVEL_GRPAH_GPU_UNSUPPORTED_CONFIGURATION),
              "MORVEL_GRPAH_GPU_UNSUPPORTED_CONFIGURATION");
    // A sender's own text comes with a reason outside the table.
    EXPECT_EQ(UIDirector::messageIdText(static_cast<Messages::Id::Value>(17)), "17");
    director->showErrorDialogs();
    EXPECT_TRUE(Receiver::Globals::isShowGuiDialogs.load());
    // A second director is refused: the registered one is handed back.
    EXPECT_EQ(UIDirector::create(0, nullptr, &m_application, false, nullptr), director);
}

TEST_F(UIDirectorTest, PerSessionSettingsAppearOnceWithTheirDefaults)
{
    UIDirector& director = makeDirector();
    director.createPerSessionProperties(1);
    const std::map<std::string, std::string> expected = {
        {"Session.1.RemoteDisplayWindow.Caption", ""},
        {"Session.1.Clipboard.IsEnabled", "1"},
        {"Session.1.IsConnectOnStartup", "0"},
        {"Session.1.Hostname", ""},
        {"Session.1.Username", ""},
        {"Session.1.Password", ""},
        {"Session.1.PasswordFormat", ""},
    };
    for (const auto& entry : expected) {
        // Checked before the value because several defaults are empty, and an empty text alone
        // would not prove that the key exists.
        ASSERT_NE(UserProperties::getPropertyObjectConst(entry.first), nullptr) << entry.first;
        EXPECT_EQ(m_table->getPropertyValue(entry.first), entry.second) << entry.first;
    }
    m_table->setPropertyValue("Session.1.Hostname", "sender.example", IProperty::COMMANDLINE);
    // A second call for the same session must keep the value that was set in between, not put the
    // default back.
    director.createPerSessionProperties(1);
    EXPECT_EQ(m_table->getPropertyValue("Session.1.Hostname"), "sender.example");
}

} // namespace

namespace {

// The setup-mode keys by the virtual key codes the input system delivers.
TEST(SetupModeKeyTable, DigitKeysNameSessionsAndNothingElseDoes)
{
    // One key with the two answers expected for it; a sessionId of -1 means that the key names no
    // session.
    struct Row {
        const char* key;
        int code;
        bool numeric;
        int sessionId;
    };
    // Sessions count from 0, so digit n names session n - 1: "9" gives 8. "0" is a digit but gives
    // -1, the same as Space, so only isNumericKey() tells those two apart. The codes do not follow
    // the digits, as 5 is 23 and 6 is 22, so they cannot be computed from them.
    const Row rows[] = {
        {"1", 18, true, 0},         {"2", 19, true, 1},       {"3", 20, true, 2},        {"4", 21, true, 3},
        {"5", 23, true, 4},         {"6", 22, true, 5},       {"7", 26, true, 6},        {"8", 28, true, 7},
        {"9", 25, true, 8},         {"0", 29, true, -1},      {"keypad 1", 83, true, 0}, {"keypad 9", 92, true, 8},
        {"keypad 0", 82, true, -1}, {"Space", 49, false, -1}, {"Tab", 48, false, -1},    {"G", 5, false, -1},
        {"M", 46, false, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UIDirector::isNumericKey(row.code), row.numeric) << row.key;
        EXPECT_EQ(UIDirector::numericKeySessionId(row.code), row.sessionId) << row.key;
    }
}

TEST_F(UIDirectorTest, SetupModeSwitchesOnceAndTheSettingsKeyLeavesIt)
{
    UIDirector& director = makeDirector();
    std::vector<bool> states;
    QObject::connect(&director, &UIDirector::signalSetupModeStateChanged, [&states](bool on) { states.push_back(on); });
    director.slotQuasiMode(true);
    director.slotQuasiMode(true);
    // The signal reports changes, not requests: the second call with the same state adds no entry.
    EXPECT_EQ(states, std::vector<bool>{true});
    // Keys without a window or session to act on change nothing.
    for (int code : {8, 45, 4, 3, 5, 18, 29}) {
        director.slotQuasiKey(code);
    }
    // None of these keys may switch setup mode off by accident.
    EXPECT_TRUE(director.isQuasiMode());
    // 46 is the key listed as "M" in the table above.
    director.slotQuasiKey(46);
    EXPECT_FALSE(director.isQuasiMode());
    EXPECT_EQ(states, (std::vector<bool>{true, false}));

    // The menu bar's setup-mode entry reaches the same switch; the bar sits in the main window.
    auto* bar = qobject_cast<Receiver::MacMenuBar*>(director.menuBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(director.mainWindow()->menuBar(), bar->hostWidget());
    // Raises the signal the menu entry would send, so the link from the menu bar to the director
    // is tested without opening a menu.
    emit bar->enableSetupModeClicked(true);
    EXPECT_TRUE(director.isQuasiMode());
}

// The launcher has no header buttons: the menu bar, inside the main window on X11, offers the
// settings and the About dialog. The window adds the bar's height above the launcher, which keeps
// its own size below it.
TEST_F(UIDirectorTest, TheMenuBarSitsAboveTheLauncherAndOpensTheSettingsAndAbout)
{
    UIDirector& director = makeDirector();
    TavixMainWindow* window = director.mainWindow();
    Receiver::ZqMainUI* panel = director.controlPanel();
    auto* bar = qobject_cast<Receiver::MacMenuBar*>(director.menuBar());
    ASSERT_NE(bar, nullptr);
    const QSize launcher(610, 185);
    EXPECT_EQ(ControlForm::LAUNCHER_SIZE, launcher);
    const int barHeight = window->menuBarHeight();
    ASSERT_GT(barHeight, 0) << "the bar is drawn inside the window";
    // Minimum and maximum are equal, so the window cannot be resized. A bar 25 high would give 610
    // by 210.
    EXPECT_EQ(window->minimumSize(), launcher + QSize(0, barHeight));
    EXPECT_EQ(window->maximumSize(), launcher + QSize(0, barHeight));

    window->show();
    // Positions are read only after the panel is really visible, because the layout may not have
    // placed it before.
    ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(bar->hostWidget()->geometry(), QRect(0, 0, launcher.width(), barHeight));
    // mapTo() gives the scroll area's corner in the window's own coordinates, whichever widgets
    // lie between them. It must start right below the bar and have exactly the launcher's size.
    EXPECT_EQ(QRect(window->scrollArea->mapTo(window, QPoint(0, 0)), window->scrollArea->size()),
              QRect(QPoint(0, barHeight), launcher));
    EXPECT_EQ(panel->size(), launcher);

    QAction* preferences = nullptr;
    QAction* about = nullptr;
    // The entries are found by their text, so the test does not depend on their order in the menu
    // or on further entries.
    for (QAction* entry : bar->helpMenu()->actions()) {
        if (entry->text() == "&preferences") {
            preferences = entry;
        } else if (entry->text() == "&about") {
            about = entry;
        }
    }
    ASSERT_NE(preferences, nullptr);
    ASSERT_NE(about, nullptr);
    preferences->trigger();
    // Held through a QPointer because the dialog is destroyed after closing, which the last check
    // waits for.
    QPointer<QDialog> settings = panel->detachedDialog();
    ASSERT_FALSE(settings.isNull());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->minimumSize(), launcher);
    about->trigger();
    EXPECT_TRUE(director.aboutDialog()->isVisible());
    director.aboutDialog()->hide();
    settings->close();
    // Closing does not destroy the dialog at once, so events are processed until the pointer turns
    // null.
    EXPECT_TRUE(Utilities::Testing::processEventsUntil([&] { return settings.isNull(); }));
}

} // namespace

// The automation's window switch is posted, so requests made one after the other (from any
// thread) reach the window in their order; the flag follows the last one.
TEST_F(UIDirectorTest, ControlPanelRequestsFromAnotherThreadArriveInOrder)
{
    UIDirector& director = makeDirector();
    // A process-wide flag that the requests below change; it is put back at the end for the tests
    // that follow.
    const bool wasEnabled = Receiver::Globals::isGuiEnabled;
    // join() makes sure that both requests are posted before they are delivered, and drain() then
    // handles them on the test's own thread, where the window lives.
    std::thread([&] {
        director.showControlPanel();
        director.hideControlPanel();
    }).join();
    drain();
    // Show and then hide must end hidden; handled in the other order, the window would be visible
    // here.
    EXPECT_FALSE(director.mainWindow()->isVisible());
    EXPECT_FALSE(Receiver::Globals::isGuiEnabled);
    director.showControlPanel();
    // The request is posted even when it comes from the window's own thread, so it cannot overtake
    // requests that are already waiting.
    EXPECT_FALSE(director.mainWindow()->isVisible()) << "shown before the request was handled";
    drain();
    EXPECT_TRUE(director.mainWindow()->isVisible());
    EXPECT_TRUE(Receiver::Globals::isGuiEnabled);
    director.hideControlPanel();
    drain();
    EXPECT_FALSE(director.mainWindow()->isVisible());
    Receiver::Globals::isGuiEnabled = wasEnabled;
}
