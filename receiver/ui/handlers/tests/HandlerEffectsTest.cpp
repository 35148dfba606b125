// What a setting change does to the running system through the UI director's handlers: the
// sessions (real receiver sessions that write down the calls they get), the display windows, the
// input systems and the widgets of a real control panel, over the real settings table.
#include "receiver/ui/handlers/ChannelFocusRule.h"
#include "receiver/ui/handlers/ReceiverHandlers.h"
#include "receiver/ui/handlers/SettingHandlers.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/input/SystemKeySequenceControl.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Receiver::ChannelFocusRule;
using Receiver::IDisplayViewWindow;
using Receiver::IReceiverSession;
using Receiver::UserProperties;
using Utilities::IProperty;
using Calls = std::vector<std::string>;

namespace {

// A receiver session that writes down every call a setting handler can make, with its id first.
class RecordingSession : public Receiver::ReceiverSession {
public:
    // Every double keeps a reference to the same call list rather than a list of its own, so calls
    // to sessions, windows and input systems land in one sequence and a test can check their order
    // across objects.
    RecordingSession(int id, Calls& calls) : ReceiverSession(nullptr, "recording"), m_id(id), m_calls(calls) {}

    int getId() override { return m_id; }
    // Connection, codec and adjustability answers read the public fields below at the moment of
    // the call, so a test can change them midway. Changing a field notifies nobody; a handler sees
    // it the next time one of its steps runs.
    bool isConnected() const override { return connected; }
    bool isCodecLossless() override { return lossless; }
    bool isExperienceModeSupported() override { return adjustable; }
    void enableGlobalImageUpdate() override { note("enableGlobalImageUpdate"); }
    void disableGlobalImageUpdate() override { note("disableGlobalImageUpdate"); }
    void enableMatchReceiverResolution() override { note("enableMatchReceiverResolution"); }
    void disableMatchReceiverResolution() override { note("disableMatchReceiverResolution"); }
    void setAuthenticatorId(QString id) override { note("setAuthenticatorId " + id.toStdString()); }
    void setExperienceMode(QString mode) override { note("setExperienceMode " + mode.toStdString()); }
    void setMinimumImageQuality(int value) override { note("setMinimumImageQuality", value); }
    void setMinimumUpdateRate(int value) override { note("setMinimumUpdateRate", value); }
    void slotSetCodecQuality(int value) override { note("slotSetCodecQuality", value); }
    // The switch goes through the int overload of note, so false is written as
    // "slotSetQualityBoost 0" and true as "slotSetQualityBoost 1".
    void slotSetQualityBoost(bool value) override { note("slotSetQualityBoost", value); }
    void setMaxImageUpdateRequests(int value) override { note("setMaxImageUpdateRequests", value); }
    void setErrorTimeout(int value) override { note("setErrorTimeout", value); }
    void setWarnTimeout(int value) override { note("setWarnTimeout", value); }
    void usbEnable(bool value) override { note("usbEnable", value); }
    // The wrappers come with a sender; a session without one answers that it holds none.
    bool withAudioSession(const std::function<void(Receiver::AudioSession&)>&) override { return false; }
    bool withMicSession(const std::function<void(Receiver::MicSession&)>&) override { return false; }
    bool withClipboardSession(const std::function<void(Receiver::ClipboardSession&)>&) override
    {
        // Only the request for the wrapper is noted. The function passed in is not run, so the
        // expected text is just "s0 clipboard" and says nothing about the value the handler wanted
        // to pass on.
        note("clipboard");
        return false;
    }

    bool connected = false;
    bool lossless = false;
    bool adjustable = true;
    // A call whose text starts with this is noted and then throws, as a call to a sender that
    // went away does.
    std::string failOn;

private:
    void note(const std::string& call)
    {
        // The call is stored before the failure check, so a call that throws still shows up in the
        // expected list of its session.
        m_calls.push_back("s" + std::to_string(m_id) + " " + call);
        // rfind with position 0 can only match at the start, which makes this a prefix test. The
        // text compared has no session id yet: failOn "setErrorTimeout" matches "setErrorTimeout
        // 3000". An empty failOn has to be excluded first because it would match every call.
        if (!failOn.empty() && call.rfind(failOn, 0) == 0) {
            throw std::runtime_error("the sender went away");
        }
    }
    void note(const std::string& call, int value) { note(call + " " + std::to_string(value)); }

    int m_id;
    Calls& m_calls;
};

// Writes down the window calls of the handlers under "w" and the window's number. Its calls never
// throw, unlike those of the session double.
class RecordingWindow : public Receiver::Testing::NullDisplayViewWindow {
public:
    RecordingWindow(int id, Calls& calls) : m_id(id), m_calls(calls) {}

    void enableSnap(bool on) override { note("enableSnap", on); }
    void updateScalingUiMutability() override { note("updateScalingUiMutability"); }
    void updateScalingButtonState(bool on) override { note("updateScalingButtonState", on); }
    void updateWindowModeUiMutability() override { note("updateWindowModeUiMutability"); }
    void updateWindowModeButtonsState(WindowMode mode) override { note("updateWindowModeButtonsState " + text(mode)); }
    void slotEnableScaling(bool on) override { note("slotEnableScaling", on); }
    // The requested mode is only noted; the mode field stays as it is. A test that needs a window
    // in a certain mode has to set the field itself.
    void slotChangeWindowMode(WindowMode mode) override { note("slotChangeWindowMode " + text(mode)); }
    WindowMode getWindowMode() override { return mode; }

    WindowMode mode = WindowMode::bordered;

private:
    // The mode is written with the parser's word, so the noted text can be compared with the word
    // stored in the settings table, such as "fullscreen".
    static std::string text(WindowMode mode) { return Cxx::getParser<WindowMode>().toString(mode); }
    void note(const std::string& call) { m_calls.push_back("w" + std::to_string(m_id) + " " + call); }
    void note(const std::string& call, bool on) { note(call + (on ? " 1" : " 0")); }

    int m_id;
    Calls& m_calls;
};

class RecordingInput : public Receiver::SpecialKeySequenceControl {
public:
    RecordingInput(int id, Calls& calls) : m_id(id), m_calls(calls) {}

    void addSpecialKeySequence(const std::string& sequence, int id) override
    {
        // The brackets make an empty sequence visible: clearing the setup mode sequence reads "i0
        // add 0 []", which can't be mistaken for a call that was cut short.
        note("add " + std::to_string(id) + " [" + sequence + "]");
    }
    void removeSpecialKeySequence(int id) override { note("remove " + std::to_string(id)); }
    void enableFirstKeyPassthroughForSpecialSequences() override { note("firstKey 1"); }
    void disableFirstKeyPassthroughForSpecialSequences() override { note("firstKey 0"); }
    void enableKeyRepeatForSpecialSequences() override { note("keyRepeat 1"); }
    void disableKeyRepeatForSpecialSequences() override { note("keyRepeat 0"); }

private:
    void note(const std::string& call) { m_calls.push_back("i" + std::to_string(m_id) + " " + call); }

    int m_id;
    Calls& m_calls;
};

// The director's tables as the handlers see them: sessions 0 and 1, their windows and input
// systems, the window with the focus and the active one.
class TableDirector : public Receiver::Testing::RecordingUIDirector {
public:
    using IUiDirector::isConnected;

    // Returns raw pointers in a new vector on each call, while the unique_ptrs below keep the
    // ownership. The list follows index order, and that order is what the expected call lists
    // show: session 0 before session 1.
    std::vector<IReceiverSession*> getSessions() const override
    {
        std::vector<IReceiverSession*> result;
        for (const auto& session : sessions) {
            result.push_back(session.get());
        }
        return result;
    }
    std::vector<IDisplayViewWindow*> getDisplayViewWindows() const override
    {
        std::vector<IDisplayViewWindow*> result;
        for (const auto& window : windows) {
            result.push_back(window.get());
        }
        return result;
    }
    std::vector<Receiver::SpecialKeySequenceControl*> getInputSystems() const override
    {
        std::vector<Receiver::SpecialKeySequenceControl*> result;
        for (const auto& input : inputs) {
            result.push_back(input.get());
        }
        return result;
    }
    // The views are neither made nor owned here. A test that puts in views of its own must empty
    // the list before they go out of scope.
    std::vector<Receiver::DisplayView*> getActiveDisplayViews() const override { return views; }
    IDisplayViewWindow* getFocusedDisplayViewWindow() const override { return focused; }
    IDisplayViewWindow* getActiveDisplayWindow() override { return active; }
    // The index in the window list serves as the session id, which holds because SetUp adds one
    // session and one window per round. A window that is not in the list, and null too, gives -1,
    // the same value the focus rules below use for no focus.
    int getSessionIdOf(IDisplayViewWindow* window) const override
    {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].get() == window) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // One connected session is enough, and an empty session list counts as not connected.
    bool isConnected() override
    {
        for (const auto& session : sessions) {
            if (session->connected) {
                return true;
            }
        }
        return false;
    }
    int countAllSessions() const override { return static_cast<int>(sessions.size()); }
    // Error numbers are collected in the order they are raised, so a test can check both which
    // error came and that it came once.
    void raiseUserError(int id) override { errors.push_back(id); }

    std::vector<std::unique_ptr<RecordingSession>> sessions;
    std::vector<std::unique_ptr<RecordingWindow>> windows;
    std::vector<std::unique_ptr<RecordingInput>> inputs;
    std::vector<Receiver::DisplayView*> views;
    IDisplayViewWindow* focused = nullptr;
    IDisplayViewWindow* active = nullptr;
    std::vector<int> errors;
};

// Ties the settings table, the panel, the recording director and the handlers together for each
// test. A test changes a key or a widget and then looks at the call list, the table and the form.
// All of them are made anew per test, so no setting carries over from one test to the next.
class HandlerEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        // The table has to be published before the handlers connect to its keys further down.
        PropertiesGlobalAccessor::Initialize(m_table);
        // The handlers look up their controls through the director's control panel. Without this
        // pointer they would find none, and the widget steps would have nothing to show their
        // values in.
        m_director.controlPanel = &m_panel;
        // The three objects of a round share one number, so "s1", "w1" and "i1" in the call list
        // belong together.
        for (int id = 0; id < 2; ++id) {
            m_director.sessions.push_back(std::make_unique<RecordingSession>(id, m_calls));
            m_director.windows.push_back(std::make_unique<RecordingWindow>(id, m_calls));
            m_director.inputs.push_back(std::make_unique<RecordingInput>(id, m_calls));
        }
        // Session 0 is connected with a lossy codec, session 1 is not connected and lossless.
        m_director.sessions[0]->connected = true;
        m_director.sessions[1]->lossless = true;
        m_handlers = std::make_unique<Receiver::SettingHandlers>(m_director);
        // This makes connections only. The initial sync is left out on purpose of the setup's
        // reach: a test that needs it calls applyInitialSync itself, as the USB test does.
        m_handlers->connectProperties();
        // From here on a widget change made by a test, such as setValue on a spin box, runs the
        // handler's slot just as a user's change would.
        m_handlers->connectSettingsPages(m_panel.optionsWidget());
    }
    void TearDown() override
    {
        // The handlers hold a reference to the director and work on its sessions and on the
        // published table, so they go first, then the sessions, and the global access to the table
        // last.
        m_handlers.reset();
        m_director.sessions.clear();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // Sets a key from outside (the configuration's source) and lets the change arrive.
    void set(const std::string& key, const std::string& value)
    {
        // The source CODE marks the change as coming from outside. Handlers that write a key
        // themselves use USER_INTERACTION or DEFAULT, so the source read afterwards tells who
        // wrote last.
        m_table->getQProperty(key)->setValue(value, IProperty::CODE);
        // A change may change a linked setting, whose notification is posted while the first one
        // is handled.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }
    std::string value(const std::string& key) { return m_table->getQProperty(key)->getValue(); }
    IProperty::Source source(const std::string& key) { return m_table->getQProperty(key)->getSource(); }
    Ui_OptionsWidget& form() { return *m_panel.optionsForm(); }

    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
    ControlFormDouble m_panel;
    TableDirector m_director;
    std::unique_ptr<Receiver::SettingHandlers> m_handlers;
    Calls m_calls;
};

// One setting change and the complete list of calls it must cause, in order. An empty list states
// that the change reaches no session, window or input system.
struct EffectRow {
    const char* name;
    const char* key;
    const char* value;
    Calls expected;
};

// Session 0 is connected and lossy, session 1 is neither; "every session" reaches both,
// "connected sessions" only session 0. One fixture for the whole table: each row changes a key
// of its own (or the same key again to another value) from the configuration's source.
TEST_F(HandlerEffectsTest, EverySettingReachesTheSystemAsItsHandlerSays)
{
    // The rows run from top to bottom over one settings table, so each starts from the values left
    // by the rows above it. The UseDisplayProperties row, for example, finds resolution matching
    // switched on by the second row, and moving it further up would change its starting point. For
    // window settings the expected order also says that both windows get the change itself before
    // the first button state is updated.
    const std::vector<EffectRow> table = {
        EffectRow{"globalImageUpdateOff",
                  "IsGlobalImageUpdateEnabled",
                  "0",
                  {"s0 disableGlobalImageUpdate", "s1 disableGlobalImageUpdate"}},
        EffectRow{"matchResolutionOn",
                  "IsMatchReceiverResolutionEnabled",
                  "1",
                  {"s0 enableMatchReceiverResolution", "s1 enableMatchReceiverResolution"}},
        EffectRow{
            "authenticator", "AuthenticatorId", "card", {"s0 setAuthenticatorId card", "s1 setAuthenticatorId card"}},
        // Display properties reach no session themselves; they switch resolution matching off.
        EffectRow{"displayPropertiesEndResolutionMatching",
                  "UseDisplayProperties",
                  "1",
                  {"s0 disableMatchReceiverResolution", "s1 disableMatchReceiverResolution"}},
        EffectRow{"parentProcessIdDoesNothing", "ParentProcessId", "42", {}},
        EffectRow{"scalingOn",
                  "IsScalingEnabled",
                  "1",
                  {"w0 slotEnableScaling 1", "w1 slotEnableScaling 1", "w0 updateScalingButtonState 1",
                   "w1 updateScalingButtonState 1"}},
        EffectRow{"windowModeFromTheConfiguration",
                  "WindowMode",
                  "fullscreen",
                  {"w0 slotChangeWindowMode fullscreen", "w1 slotChangeWindowMode fullscreen",
                   "w0 updateWindowModeButtonsState fullscreen", "w1 updateWindowModeButtonsState fullscreen"}},
        EffectRow{"snapOff", "IsSnapEnabled", "0", {"w0 enableSnap 0", "w1 enableSnap 0"}},
        EffectRow{"adaptiveModeLosslessSessionStaysFixed",
                  "Experience.Mode",
                  "AdjustImageQuality",
                  {"s0 setExperienceMode AdjustImageQuality", "s1 setExperienceMode FixedImageQuality"}},
        EffectRow{"bandwidthModeLosslessSessionStaysFixed",
                  "Experience.Mode",
                  "AdjustBandwidth",
                  {"s0 setExperienceMode AdjustBandwidth", "s1 setExperienceMode FixedImageQuality"}},
        EffectRow{"minimumQualityEverySession",
                  "Experience.MinImageQuality",
                  "40",
                  {"s0 setMinimumImageQuality 40", "s1 setMinimumImageQuality 40"}},
        EffectRow{"minimumRateEverySession",
                  "Experience.MinUpdateRate",
                  "50",
                  {"s0 setMinimumUpdateRate 50", "s1 setMinimumUpdateRate 50"}},
        EffectRow{"codecQualityConnectedOnly", "ImageCodec.Quality", "30", {"s0 slotSetCodecQuality 30"}},
        EffectRow{"boostConnectedOnly", "ImageCodec.IsBoostEnabled", "0", {"s0 slotSetQualityBoost 0"}},
        EffectRow{"advancedCompressionTouchesNoSession", "ImageCodec.IsH264Enabled", "1", {}},
        EffectRow{"requestsConnectedOnly", "MaxImageUpdateRequests", "7", {"s0 setMaxImageUpdateRequests 7"}},
        EffectRow{"errorTimeoutEverySessionInMs",
                  "Network.Timeout.Error",
                  "5000",
                  {"s0 setErrorTimeout 5000", "s1 setErrorTimeout 5000"}},
        EffectRow{"warningTimeoutEverySessionInMs",
                  "Network.Timeout.Warning",
                  "3000",
                  {"s0 setWarnTimeout 3000", "s1 setWarnTimeout 3000"}},
        EffectRow{"dialogTimeoutNoSession", "Network.Timeout.Dialog", "9000", {}},
        EffectRow{"disconnectWarningGuiNothing", "Network.Timeout.IsGuiEnabled", "0", {}},
        EffectRow{"ctrlAltEndOff",
                  "Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled",
                  "0",
                  {"i0 remove 1", "i0 remove 2", "i1 remove 1", "i1 remove 2"}},
        EffectRow{"firstKeyOn", "Hotkeys.IsSendFirstKeyInSequenceEnabled", "1", {"i0 firstKey 1", "i1 firstKey 1"}},
        EffectRow{"keyRepeatOn", "Hotkeys.IsKeyRepeatEnabled", "1", {"i0 keyRepeat 1", "i1 keyRepeat 1"}},
        EffectRow{"validSequence",
                  "Hotkeys.SetupModeSequence",
                  "LCtrl Down, Space Down, Space Up",
                  {"i0 add 0 [LCtrl Down, Space Down, Space Up]", "i1 add 0 [LCtrl Down, Space Down, Space Up]"}},
        EffectRow{"setupModeSwitchNothing", "Hotkeys.IsSetupModeEnabled", "0", {}},
        EffectRow{"usbOnTheFirstSessionOnly", "Usb.IsEnabled", "0", {"s0 usbEnable 0"}},
        EffectRow{"clipboardEveryWrapper", "Clipboard.IsEnabled", "0", {"s0 clipboard", "s1 clipboard"}},
        EffectRow{"filterEveryWrapper", "Clipboard.FilterString", "|1|", {"s0 clipboard", "s1 clipboard"}},
    };
    for (const EffectRow& row : table) {
        SCOPED_TRACE(row.name);
        // Drops what the previous row caused, so that only calls of this row's change are
        // compared.
        m_calls.clear();
        set(row.key, row.value);
        // Comparing whole vectors checks the order and also that no further call was made. That is
        // how "connected sessions only" is proved: a row with just "s0 slotSetCodecQuality 30"
        // fails as soon as session 1 is called too.
        EXPECT_EQ(m_calls, row.expected);
        EXPECT_EQ(value(row.key), row.value) << "nothing was written back";
        // Catches a handler that writes the same text again: the value would look unchanged, but
        // the source would have become USER_INTERACTION or DEFAULT.
        EXPECT_EQ(source(row.key), IProperty::CODE);
    }
}

// One change during which session 0 throws. The shown function reads the widget that belongs to
// the key; it is empty for a row without a widget check, and shownValue is then not used.
struct FailingSessionRow {
    const char* name;
    const char* key;
    const char* value;
    const char* failingCall;
    Calls expected;
    std::function<int(Ui_OptionsWidget&)> shown;
    int shownValue;
};

// A session whose sender fails on the change is logged by id; every session after it still gets the
// change, and the widget shows the new value.
TEST_F(HandlerEffectsTest, ASessionThatFailsStopsNeitherTheOtherSessionsNorTheWidget)
{
    m_director.sessions[1]->connected = true;
    // The time-out rows expect the widget in seconds, so 3000 is shown as 3 and 6000 as 6, while
    // the update rate has no conversion and 17 stays 17.
    const std::vector<FailingSessionRow> table = {
        {"errorTimeout",
         "Network.Timeout.Error",
         "3000",
         "setErrorTimeout",
         {"s0 setErrorTimeout 3000", "s1 setErrorTimeout 3000"},
         [](Ui_OptionsWidget& f) { return f.generalTimeoutSpinBox->value(); },
         3},
        {"warningTimeout",
         "Network.Timeout.Warning",
         "6000",
         "setWarnTimeout",
         {"s0 setWarnTimeout 6000", "s1 setWarnTimeout 6000"},
         [](Ui_OptionsWidget& f) { return f.warningTimeoutSpinBox->value(); },
         6},
        {"minimumUpdateRate",
         "Experience.MinUpdateRate",
         "17",
         "setMinimumUpdateRate",
         {"s0 setMinimumUpdateRate 17", "s1 setMinimumUpdateRate 17"},
         [](Ui_OptionsWidget& f) { return f.targetUpdateRateSpinBox->value(); },
         17},
        {"authenticator",
         "AuthenticatorId",
         "token",
         "setAuthenticatorId",
         {"s0 setAuthenticatorId token", "s1 setAuthenticatorId token"},
         nullptr,
         0},
    };
    for (const FailingSessionRow& row : table) {
        SCOPED_TRACE(row.name);
        // The failing session is the first in the director's list. Only because of that does the
        // call noted for session 1 prove that the loop went on after the exception; with the last
        // session failing, the test would show nothing.
        m_director.sessions[0]->failOn = row.failingCall;
        m_calls.clear();
        // A new capture per row keeps the count of one log line below free of the lines of earlier
        // rows.
        Utilities::Testing::LogCapture log;
        set(row.key, row.value);
        // The failed call of session 0 is part of the expected list, since the double notes a call
        // before it throws.
        EXPECT_EQ(m_calls, row.expected);
        // The end of the line is the text of the thrown exception, so this checks both that the
        // session is named by its id and that the reason is passed on.
        EXPECT_EQ(log.linesWith("session 0 did not take the change: the sender went away").size(), 1u);
        if (row.shown) {
            EXPECT_EQ(row.shown(form()), row.shownValue);
        }
        EXPECT_EQ(value(row.key), row.value);
    }
    m_director.sessions[0]->failOn.clear();
}

// The switch is turned off first so that turning it on is a real change. The sequence ids 1 and 2
// stand for the two press orders and are the same ones that switching off removes; id 0 belongs to
// the setup mode sequence.
TEST_F(HandlerEffectsTest, CtrlAltEndBackOnRegistersBothPressOrders)
{
    set("Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "0");
    m_calls.clear();
    set("Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "1");
    EXPECT_EQ(m_calls, (Calls{"i0 add 1 [Ctrl Down, Alt Down, End Down]", "i0 add 2 [Alt Down, Ctrl Down, End Down]",
                              "i1 add 1 [Ctrl Down, Alt Down, End Down]", "i1 add 2 [Alt Down, Ctrl Down, End Down]"}));
}

// A refused request count: two ERROR lines, the default stored with the source DEFAULT, and only
// the default reaches the connected sessions.
TEST_F(HandlerEffectsTest, ARequestCountBelowOneIsReplacedByTheDefault)
{
    // One capture covers both refused values. The first log line carries the refused value and is
    // counted per round; the second is the same for both and is counted once at the end.
    Utilities::Testing::LogCapture log;
    set("MaxImageUpdateRequests", "7");
    // 0 is the largest count that is refused, and -3 stands for the negative ones.
    for (const char* refused : {"0", "-3"}) {
        SCOPED_TRACE(refused);
        m_calls.clear();
        set("MaxImageUpdateRequests", refused);
        EXPECT_EQ(value("MaxImageUpdateRequests"), "4");
        EXPECT_EQ(source("MaxImageUpdateRequests"), IProperty::DEFAULT);
        // The loop below would pass on an empty list, so at least one call is demanded first. How
        // many times the default arrives is left open; what matters is that neither the refused
        // value nor session 1 appears.
        ASSERT_FALSE(m_calls.empty());
        for (const std::string& call : m_calls) {
            EXPECT_EQ(call, "s0 setMaxImageUpdateRequests 4");
        }
        EXPECT_EQ(
            log.linesWith(std::string("MaxImageUpdateRequestsHandler::updateProperty: invalid value specified: ") +
                          refused)
                .size(),
            1u);
        set("MaxImageUpdateRequests", "7");
    }
    // Two refused values with one such line each give 2. The accepted value 7, set in between,
    // must add none.
    EXPECT_EQ(log.linesWith("    using default value of 4").size(), 2u);
}

// The colorizer overlay follows its setting in every active display view (real views over the
// component fakes).
TEST_F(HandlerEffectsTest, TheColorizerFollowsItsSettingInEveryActiveView)
{
    // The views are built on these parts, so the parts are declared first and are destroyed after
    // the views.
    Receiver::Testing::FakeViewParts parts;
    Receiver::DisplayView first(parts.session, nullptr, "first", parts.model);
    Receiver::DisplayView second(parts.session, nullptr, "second", parts.model);
    m_director.views = {&first, &second};
    set("Stats.IsColorizerEnabled", "1");
    EXPECT_TRUE(first.isColorizerEnabled());
    EXPECT_TRUE(second.isColorizerEnabled());
    set("Stats.IsColorizerEnabled", "0");
    EXPECT_FALSE(first.isColorizerEnabled());
    EXPECT_FALSE(second.isColorizerEnabled());
    // Game mode has no effect on this platform, and nothing fails on the way.
    set("Hotkeys.IsGameModeEnabled", "0");
    // The two views are local and end with this function, before TearDown runs. Emptying the list
    // keeps the director from handing out pointers to destroyed views while the handlers still
    // exist.
    m_director.views.clear();
}

// A sequence text and whether it is accepted. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores and must be unique in the table.
struct SequenceRow {
    const char* name;
    const char* sequence;
    bool valid;
};

class SetupModeSequenceValidation : public ::testing::TestWithParam<SequenceRow> {};

TEST_P(SetupModeSequenceValidation, TwoToFiveKnownSteps)
{
    // The check is a static function of the text alone, so it needs no director, settings table or
    // fixture.
    EXPECT_EQ(Receiver::HotkeysSetupModeSequenceHandler::isValid(GetParam().sequence), GetParam().valid);
}

// Each refused row aims at one rule. "LShift Down" has too few steps and the row of six too many;
// "LShift Down, Banana Down, Space Up" has an allowed count of three but a step that is not known.
// "LShift Down,Space Down,Space Up" is the default without the blanks, which shows that the
// separator is a comma followed by a space.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupModeSequenceValidation,
    ::testing::Values(
        SequenceRow{"theDefault", "LShift Down, Space Down, Space Up", true},
        SequenceRow{"twoSteps", "LCtrl Down, Space Down", true}, SequenceRow{"oneStep", "LShift Down", false},
        SequenceRow{"sixSteps", "LShift Down, LCtrl Down, LAlt Down, Space Down, Space Up, LShift Up", false},
        SequenceRow{"unknownStep", "LShift Down, Banana Down, Space Up", false},
        SequenceRow{"wrongSeparator", "LShift Down,Space Down,Space Up", false}, SequenceRow{"empty", "", false}),
    [](const ::testing::TestParamInfo<SequenceRow>& info) { return std::string(info.param.name); });

// An invalid sequence while it may be changed: the input systems get the default sequence (not
// the one valid before), the field shows it, one WARN line and error 18, and the setting keeps the
// text as written. While it is locked: no sequence opens setup mode, the field shows the text as
// given, one ERROR line and error 19.
TEST_F(HandlerEffectsTest, AnInvalidSetupModeSequenceIsRefusedWithItsError)
{
    Utilities::Testing::LogCapture log;
    // The sequence set next differs from this default on purpose. Otherwise the calls could not
    // tell whether the handler fell back to the default or to the last valid sequence.
    const std::string fallback = "LShift Down, Space Down, Space Up";
    set("Hotkeys.SetupModeSequence", "LCtrl Down, Space Down, Space Up");
    m_calls.clear();
    set("Hotkeys.SetupModeSequence", "Space Down");
    EXPECT_EQ(m_calls, (Calls{"i0 add 0 [" + fallback + "]", "i1 add 0 [" + fallback + "]"}));
    EXPECT_EQ(form().quasiModeLineEdit->text().toStdString(), fallback);
    EXPECT_EQ(value("Hotkeys.SetupModeSequence"), "Space Down") << "the handler writes nothing";
    // The capture has been open since before the valid sequence was set, so one WARN line in total
    // also says that the valid change caused none.
    EXPECT_EQ(log.linesWith("WARN").size(), 1u);
    EXPECT_EQ(log.linesWith("Invalid setup mode sequence: Space Down").size(), 1u);
    EXPECT_EQ(log.linesWith("    Using default sequence").size(), 1u);
    EXPECT_EQ(m_director.errors, (std::vector<int>{18}));
    EXPECT_EQ(Receiver::Error::getErrorString(18).toStdString(),
              "Setup Mode hotkey sequence is invalid.  The sequence has been reset to the default.");

    // The lock comes while the setting still holds the invalid text, which is judged again.
    m_table->getQProperty("Hotkeys.SetupModeSequence.IsMutable")->setValue("0", IProperty::CODE);
    QCoreApplication::sendPostedEvents();
    m_calls.clear();
    m_director.errors.clear();
    const std::size_t disabledBefore = log.linesWith("    Setup mode inaccessible via hotkey").size();
    set("Hotkeys.SetupModeSequence", "Space Down, Banana Up");
    // Locking does not remove id 0 from the input systems; it registers an empty sequence under
    // it, which replaces the earlier one.
    EXPECT_EQ(m_calls, (Calls{"i0 add 0 []", "i1 add 0 []"}));
    EXPECT_EQ(form().quasiModeLineEdit->text().toStdString(), "Space Down, Banana Up");
    EXPECT_EQ(log.linesWith("    Setup mode inaccessible via hotkey").size(), disabledBefore + 1);
    EXPECT_EQ(m_director.errors, (std::vector<int>{19}));
    EXPECT_EQ(Receiver::Error::getErrorString(19).toStdString(),
              "Setup Mode hotkey sequence is invalid.  The sequence has been disabled.");
}

// Time-outs are stored in milliseconds and shown in whole seconds; a spin box change writes a
// multiple of 1000, and the spin box change the handler causes itself writes nothing.
TEST_F(HandlerEffectsTest, TimeOutsAreShownInSecondsAndStoredInMilliseconds)
{
    set("Network.Timeout.Error", "2500");
    // The division drops the rest: 2500 ms is shown as 2. The next check is the important one,
    // because a spin box signal that came back through the handler would store 2 * 1000 = 2000 and
    // lose the half second.
    EXPECT_EQ(form().generalTimeoutSpinBox->value(), 2);
    EXPECT_EQ(value("Network.Timeout.Error"), "2500");
    // This change comes from the widget, so it takes the user's path: the spin box signal runs the
    // handler's slot, which stores 7 * 1000 = 7000. The key is read right after it without
    // delivering posted events, as the write happens within the call.
    form().generalTimeoutSpinBox->setValue(7);
    EXPECT_EQ(value("Network.Timeout.Error"), "7000");
    EXPECT_EQ(source("Network.Timeout.Error"), IProperty::USER_INTERACTION);
    set("Network.Timeout.Warning", "4000");
    EXPECT_EQ(form().warningTimeoutSpinBox->value(), 4);
    set("Network.Timeout.Dialog", "9000");
    EXPECT_EQ(form().securityTimeoutSpinBox->value(), 9);
}

// The group switch wins over the single ones, and nothing changes while a session is connected.
TEST_F(HandlerEffectsTest, GroupSwitchesAndConnectionsLockTheirControls)
{
    // Sets an ".IsMutable" companion and lets its notification arrive, so the widget state can be
    // checked straight after the call.
    auto mutability = [this](const char* key, const char* v) {
        m_table->getQProperty(key)->setValue(v, IProperty::CODE);
        QCoreApplication::sendPostedEvents();
    };
    // Session 0 is connected: the time-out controls keep their state.
    const bool before = form().warningTimeoutSpinBox->isEnabled();
    mutability("Network.Timeout.IsMutable", "0");
    mutability("Network.Timeout.Warning.IsMutable", "0");
    // The state is compared with the one read at the start, not with a fixed value: a connected
    // session must keep the step from acting in either direction, neither locking the control nor
    // releasing it.
    EXPECT_EQ(form().warningTimeoutSpinBox->isEnabled(), before);
    mutability("Network.Timeout.IsMutable", "1");
    mutability("Network.Timeout.Warning.IsMutable", "1");
    EXPECT_EQ(form().warningTimeoutSpinBox->isEnabled(), before);

    // Ends the only connection. This changes no widget by itself; the control reacts with the next
    // mutability change.
    m_director.sessions[0]->connected = false;
    mutability("Network.Timeout.IsMutable", "0");
    EXPECT_FALSE(form().warningTimeoutSpinBox->isEnabled());
    mutability("Network.Timeout.Warning.IsMutable", "1");
    EXPECT_FALSE(form().warningTimeoutSpinBox->isEnabled()) << "the group switch wins";
    mutability("Network.Timeout.IsMutable", "1");
    // The control's own switch is already at 1 from the step above, so it goes to 0 first to make
    // the final 1 a change that arrives while the group switch is on.
    mutability("Network.Timeout.Warning.IsMutable", "0");
    mutability("Network.Timeout.Warning.IsMutable", "1");
    EXPECT_TRUE(form().warningTimeoutSpinBox->isEnabled());

    mutability("Hotkeys.IsMutable", "0");
    mutability("Hotkeys.IsKeyRepeatEnabled.IsMutable", "0");
    mutability("Hotkeys.IsKeyRepeatEnabled.IsMutable", "1");
    // The control's own switch ended at 1, yet the page stays disabled because the group switch is
    // still 0.
    EXPECT_FALSE(form().settingsPage4->isEnabled());
    mutability("Hotkeys.IsMutable", "1");
    mutability("Hotkeys.SetupModeSequence.IsMutable", "0");
    mutability("Hotkeys.SetupModeSequence.IsMutable", "1");
    EXPECT_FALSE(form().quasiModeLineEdit->isEnabled()) << "the field only shows the sequence";
    EXPECT_TRUE(form().createQuasiSequencePushButton->isEnabled());

    mutability("Log.IsMutable", "0");
    const bool levelBefore = form().logLevelCheckBox->isEnabled();
    // The value is chosen as the opposite of the present state: an enabled box is told 0, a
    // disabled one 1. If the step acted despite the group switch, the state would flip and the
    // next check would fail.
    mutability("Log.Level.IsMutable", levelBefore ? "0" : "1");
    EXPECT_EQ(form().logLevelCheckBox->isEnabled(), levelBefore);

    mutability("Stats.IsMutable", "1");
    mutability("Stats.IsColorizerEnabled.IsMutable", "1");
    mutability("Stats.IsColorizerEnabled.IsMutable", "0");
    // This control is hidden rather than disabled. isHidden reports the widget's own flag, so it
    // works although the panel is not on screen; isVisible would be false there in any case.
    EXPECT_TRUE(form().colorizerCheckBox->isHidden());
    mutability("Stats.IsColorizerEnabled.IsMutable", "1");
    EXPECT_FALSE(form().colorizerCheckBox->isHidden());
    mutability("Stats.IsMutable", "0");
    mutability("Stats.IsColorizerEnabled.IsMutable", "0");
    EXPECT_FALSE(form().colorizerCheckBox->isHidden()) << "the group switch locks the step";
}

// This platform has no USB channel: its controls stay unchecked and disabled whatever the settings.
TEST_F(HandlerEffectsTest, UsbControlsStayOffWithoutAUsbChannel)
{
    // Without this the connected session alone could explain a disabled control, and the checks
    // would not show that the missing channel is the reason.
    m_director.sessions[0]->connected = false;
    m_handlers->applyInitialSync();
    // The sequence 1, 0, 1 covers switching on, off and on again, with both mutability switches
    // and the setting itself moving together each time.
    for (const char* v : {"1", "0", "1"}) {
        m_table->getQProperty("Usb.IsMutable")->setValue(v, IProperty::CODE);
        m_table->getQProperty("Usb.IsEnabled.IsMutable")->setValue(v, IProperty::CODE);
        set("Usb.IsEnabled", v);
        EXPECT_FALSE(form().enableUsbCheckBox->isChecked());
        EXPECT_FALSE(form().enableUsbCheckBox->isEnabled());
        EXPECT_FALSE(form().selectSenderComboBox->isEnabled());
    }
}

// A negative USB session number is replaced by the default without a change notification.
TEST_F(HandlerEffectsTest, ANegativeUsbSessionIsCorrectedQuietly)
{
    Utilities::Testing::LogCapture log;
    set("Usb.ActiveSession", "-3");
    // Unlike the refused request count, whose default goes on to the sessions, this correction is
    // only stored. Value and source show the replacement took place.
    EXPECT_EQ(value("Usb.ActiveSession"), "0");
    EXPECT_EQ(source("Usb.ActiveSession"), IProperty::DEFAULT);
    EXPECT_EQ(log.linesWith("UsbActiveSessionHandler::updateProperty: invalid value specified: -3").size(), 1u);
    EXPECT_EQ(log.linesWith("    using default value of 0").size(), 1u);
    QCoreApplication::sendPostedEvents();
    // Searching for the shorter text counts refusals of any value, so a second round with another
    // number would be noticed as well.
    EXPECT_EQ(log.linesWith("invalid value specified").size(), 1u) << "the correction did not come round";
}

// The minimum image quality never exceeds the codec quality, whichever control moves.
TEST_F(HandlerEffectsTest, TheMinimumQualityFollowsTheCodecQuality)
{
    set("ImageCodec.Quality", "65");
    set("Experience.MinImageQuality", "20");
    // The slot is called by name, as the panel's connections do, and Q_ARG must name exactly the
    // slot's argument type. Handler and test share a thread, so the slot has finished when the
    // call returns. The wanted 80 is above the codec quality of 65 and is therefore stored as 65.
    QMetaObject::invokeMethod(m_handlers->handler(Receiver::ExperienceMinImageQualityHandler::NUMBER), "slotUiHandler",
                              Q_ARG(int, 80));
    EXPECT_EQ(value("Experience.MinImageQuality"), "65");
    EXPECT_EQ(form().minimumImageQualitySpinBox->value(), 65);

    set("Experience.MinImageQuality", "20");
    // The limit also works from the other side: lowering the codec quality to 10 pulls the minimum
    // down from 20 to 10, without anyone touching the minimum's own control.
    form().fixedQualitySlider->setValue(10);
    EXPECT_EQ(value("ImageCodec.Quality"), "10");
    EXPECT_EQ(value("Experience.MinImageQuality"), "10");
}

// The adaptive check box is usable only while the experience may change, some session is lossy
// and a connected session can adjust (or none is connected).
TEST_F(HandlerEffectsTest, TheExperienceModeControlNeedsALossySession)
{
    // Changing a session's fields sends no notification, so the mutability step is run directly
    // with the key's current mutability value, and the resulting state of the check box is
    // returned.
    auto enable = [this] {
        m_handlers->apply({Receiver::ExperienceModeHandler::NUMBER, Receiver::HandlerStep::M});
        return form().adjustImageQualityCheckBox->isEnabled();
    };
    EXPECT_TRUE(enable());
    // Session 1 could still adjust, but it is not connected and so does not count.
    m_director.sessions[0]->adjustable = false;
    EXPECT_FALSE(enable()) << "the connected session cannot adjust";
    m_director.sessions[0]->adjustable = true;
    // Session 1 has been lossless since SetUp, so now both are, and the box is disabled although
    // the connected session can adjust again.
    m_director.sessions[0]->lossless = true;
    EXPECT_FALSE(enable()) << "no session is lossy";
    // With no session the condition on connected sessions is met, as none is connected, but the
    // one that asks for a lossy session is not. Both have to hold.
    m_director.sessions.clear();
    EXPECT_FALSE(enable()) << "without sessions none is lossy";
}

// Menu bar and Dock hide only while the active window is borderless and the setting is on.
TEST_F(HandlerEffectsTest, AutoHideFollowsTheActiveWindowsMode)
{
    set("AutoHideMenuAndDock", "0");
    // Window 1 is made the active one and window 0 stays bordered, so the result must come from
    // the active window and not simply from the first in the list.
    m_director.active = m_director.windows[1].get();
    // The mode has to be in place before the setting changes: the double sends nothing when its
    // field is set, and the window is looked at when the setting arrives.
    m_director.windows[1]->mode = WindowMode::borderless;
    set("AutoHideMenuAndDock", "1");
    EXPECT_NE(Utilities::presentationOptions(), 0u);
    set("AutoHideMenuAndDock", "0");
    EXPECT_EQ(Utilities::presentationOptions(), 0u);
    m_director.windows[1]->mode = WindowMode::fullscreen;
    set("AutoHideMenuAndDock", "1");
    EXPECT_EQ(Utilities::presentationOptions(), 0u);
    // The mode goes back to borderless so that the missing active window is the only reason left
    // for the options to stay at 0.
    m_director.windows[1]->mode = WindowMode::borderless;
    m_director.active = nullptr;
    set("AutoHideMenuAndDock", "0");
    set("AutoHideMenuAndDock", "1");
    EXPECT_EQ(Utilities::presentationOptions(), 0u) << "nothing without an active window";
}

// A window's own mode change and the menu bar's scaling are stored without reaching the other
// windows; the certificate policy's item texts become the policy words.
TEST_F(HandlerEffectsTest, WritesFromTheWindowsAndThePanel)
{
    m_calls.clear();
    // The slot takes the user's path: the value is stored in the table, and the notification of
    // that write must not send the change on to the windows again.
    QMetaObject::invokeMethod(m_handlers->handler(Receiver::WindowModeHandler::NUMBER), "slotUiHandler",
                              Q_ARG(WindowMode, WindowMode::borderless));
    QMetaObject::invokeMethod(m_handlers->handler(Receiver::ScalingHandler::NUMBER), "slotUiHandler",
                              Q_ARG(bool, true));
    QMetaObject::invokeMethod(m_handlers->handler(Receiver::AuthenticatorIdHandler::NUMBER), "slotUiHandler",
                              Q_ARG(QString, QString("token")));
    // The notifications are delivered before the call list is checked. Otherwise it could be empty
    // only because they had not arrived yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(value("WindowMode"), "borderless");
    EXPECT_EQ(value("IsScalingEnabled"), "1");
    EXPECT_EQ(value("AuthenticatorId"), "token");
    // No window and no session was called, the authenticator's sessions included. The streamed
    // front() is evaluated only when the check fails, that is, when the list has an entry.
    EXPECT_TRUE(m_calls.empty()) << m_calls.front();

    // A combo box sends no change signal when it is set to the index it already has. Index 0
    // therefore comes last, where it follows 2 and is a real change.
    for (const auto& item : std::vector<std::pair<int, std::string>>{{1, "Prompt"}, {2, "Deny"}, {0, "Accept"}}) {
        form().senderVerificationSetting->setCurrentIndex(item.first);
        EXPECT_EQ(value("Network.Certificate.VerificationPolicy"), item.second);
    }
    set("Network.Certificate.VerificationPolicy", "Deny");
    EXPECT_EQ(form().senderVerificationSetting->currentIndex(), 2);
    // The handler moved the combo box to index 2 itself. The source is still CODE, so that move
    // was not written back as a user's choice.
    EXPECT_EQ(source("Network.Certificate.VerificationPolicy"), IProperty::CODE);
}

// Input and result of the rule for switching a channel on or off. The focused session is -1 when
// there is none, channels lists the session ids that have a channel, and expected pairs each
// session id to be reached with the state it gets.
struct FocusRow {
    const char* name;
    int sessions;
    bool followsFocus;
    int focused;
    std::vector<int> channels;
    bool on;
    ChannelFocusRule::Targets expected;
};

class FocusRuleForSwitch : public ::testing::TestWithParam<FocusRow> {};

TEST_P(FocusRuleForSwitch, ReachesTheChannelsItShould)
{
    const FocusRow& row = GetParam();
    // The rule works on plain numbers and returns its targets instead of calling sessions, so
    // these cases need no director or fixture.
    EXPECT_EQ(ChannelFocusRule::forSwitch(row.sessions, row.followsFocus, row.focused, row.channels, row.on),
              row.expected);
}

// A single session is reached even with follow-focus on and no focus: {0, false} comes out for
// focus -1. With two sessions, follow-focus narrows the targets to the focused one, so focus 1
// with channels 0 and 1 gives just {1, true}. If the focused session has no channel, as with focus
// 1 and channels {0}, the result is empty and does not move on to session 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FocusRuleForSwitch,
    ::testing::Values(FocusRow{"oneSessionIgnoresFollowFocus", 1, true, -1, {0}, false, {{0, false}}},
                      FocusRow{"oneSessionWithoutChannel", 1, false, -1, {}, true, {}},
                      FocusRow{"withoutFollowFocusEveryChannel", 2, false, 1, {0, 1}, true, {{0, true}, {1, true}}},
                      FocusRow{"followFocusOnlyTheFocused", 2, true, 1, {0, 1}, true, {{1, true}}},
                      FocusRow{"followFocusWithoutFocus", 2, true, -1, {0, 1}, true, {}},
                      FocusRow{"focusedSessionWithoutChannel", 2, true, 1, {0}, true, {}}),
    [](const ::testing::TestParamInfo<FocusRow>& info) { return std::string(info.param.name); });

// Input and result for a change of the follow-focus setting itself. Besides the focused id it
// holds whether that session is connected, because an unconnected one gets no audio.
struct FollowRow {
    const char* name;
    bool follows;
    bool audioEnabled;
    int focused;
    bool focusedConnected;
    std::vector<int> channels;
    ChannelFocusRule::Targets expected;
};

class FocusRuleForFollowFocus : public ::testing::TestWithParam<FollowRow> {};

TEST_P(FocusRuleForFollowFocus, MovesTheAudio)
{
    const FollowRow& row = GetParam();
    // An empty result means that no channel is touched, which differs from a list of pairs with
    // false, where each listed channel is switched off.
    EXPECT_EQ(ChannelFocusRule::forFollowFocus(row.follows, row.audioEnabled, row.focused, row.focusedConnected,
                                               row.channels),
              row.expected);
}

// Turned on with focus 0 connected, session 0 gets true and session 1 false; if session 0 is not
// connected, both get false. Turned off, the focus no longer matters and each channel takes the
// audio switch: true for both when it is on, false for both when it is off. Turned on without a
// focused window, the channels keep the state they have.
INSTANTIATE_TEST_SUITE_P(
    Table, FocusRuleForFollowFocus,
    ::testing::Values(FollowRow{"onFirstFocused", true, true, 0, true, {0, 1}, {{0, true}, {1, false}}},
                      FollowRow{"onFocusedNotConnected", true, true, 0, false, {0, 1}, {{0, false}, {1, false}}},
                      FollowRow{"offGivesEveryChannelTheSwitch", false, true, 0, true, {0, 1}, {{0, true}, {1, true}}},
                      FollowRow{"offWithAudioOff", false, false, -1, false, {0, 1}, {{0, false}, {1, false}}},
                      FollowRow{"onWithoutFocusNothing", true, true, -1, false, {0, 1}, {}}),
    [](const ::testing::TestParamInfo<FollowRow>& info) { return std::string(info.param.name); });

} // namespace
