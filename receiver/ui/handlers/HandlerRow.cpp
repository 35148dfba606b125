/*
 * Describes the setting handlers as data: one row for each handler with its setting keys, widget,
 * signal and slot, plus the lists that say which rows are applied at start-up and on later session
 * events. The row number ties it together, as the handler classes carry it as NUMBER, handlerRow
 * turns it into a position and the step lists refer to rows by it. Table and lists are built on
 * first use, kept for the rest of the program and handed out as const references. The start-up
 * list is derived from the flags in the rows, whereas the lists for later events are written out
 * by hand.
 */
#include "HandlerRow.h"

#include <stdexcept>
#include <string>

namespace Receiver {

namespace {

using T = HandlerValueType;
using C = ControlKind;
// Short names for the two sync columns of a row, property first and mutability second. P and M are
// both plain true, so the compiler cannot notice when they are swapped; only NO changes anything,
// by keeping that step out of initialSyncSteps.
constexpr bool P = true;
constexpr bool M = true;
constexpr bool NO = false;

// Signals and slots are kept as text in Qt's signature form, with parameter types and no names. A
// misspelled one still compiles and shows up only when the connection is made.
const char* const TOGGLED = "toggled(bool)";
const char* const VALUE_CHANGED = "valueChanged(int)";
const char* const UI_BOOL = "slotUiHandler(bool)";
const char* const UI_INT = "slotUiHandler(int)";
const char* const UI_STRING = "slotUiHandler(QString)";
const char* const UI_MODE = "slotUiHandler(WindowMode)";
// The four log rows, 39 to 42, name this same button, so one click reaches slotDefaultUiHandler of
// each and every handler restores just its own setting.
const char* const RESTORE = "restoreLoggingDefaultsPushButton";

// Row for a plain Bool setting shown by a checkable widget; its property step is always part of
// the start-up sync. Row 14 passes NO for syncM because it has no mutability key to read.
HandlerRow check(int n, const char* name, const char* key, const char* mutability, const char* getter,
                 const char* control, bool syncM = M)
{
    // The values are matched to the fields of HandlerRow by position, so a field added in the
    // middle of that struct shifts each value after it, here and in the table below.
    return {n, name, T::Bool, key, mutability, getter, control, C::Check, TOGGLED, UI_BOOL, P, syncM};
}

// Row for a lock without a value of its own: the key stays empty, so the property step is off and
// the mutability step is on. Row 28 alone also names a control, the whole hotkeys page, which is
// enabled or disabled as one.
HandlerRow mutabilityOnly(int n, const char* name, const char* key, const char* getter, const char* control = "",
                          ControlKind kind = C::None)
{
    return {n, name, T::Bool, "", key, getter, control, kind, "", "", NO, M};
}

std::vector<HandlerRow> makeTable()
{
    // Row n has to stand at position n - 1, because handlerRow and the assignments after the list
    // find rows by position alone. A row inserted in the middle would renumber all rows behind it
    // and break the NUMBER constants and the step lists, so a new row belongs at the end.
    std::vector<HandlerRow> rows = {
        {1, "SenderVerficiationEnabledhandler", T::String, "Network.Certificate.VerificationPolicy",
         "Network.Certificate.VerificationPolicy.IsMutable", "getSenderVerificationPolicyHandler",
         "senderVerificationSetting", C::VerificationPolicy, "currentTextChanged(QString)", UI_STRING, P, M},
        check(2, "IsAlwaysPromptCredentialsEnabledHandler", "IsAlwaysPromptCredentialsEnabled",
              "IsAlwaysPromptCredentialsEnabled.IsMutable", "getIsAlwaysPromptCredentialsEnabledHandler",
              "enableCredentialsCheckBox"),
        {3, "IsGlobalImageUpdateEnabledHandler", T::Bool, "IsGlobalImageUpdateEnabled", "",
         "getIsGlobalImageUpdateEnabledHandler", "", C::None, "", "", P, NO},
        {4, "IsReduceBandwidthHandler", T::Bool, "ImageCodec.IsH264Enabled", "ImageCodec.IsH264Enabled.IsMutable",
         "getIsReduceBandwidthHandler", "reduceBandwidthCheckBox", C::Check, TOGGLED, "slotReduceBandwidth(bool)", P, M,
         true},
        {5, "IsTavixSwiftlaneHandler", T::Bool, "Network.TavixSwiftlane.Enabled",
         "Network.TavixSwiftlane.Enabled.IsMutable", "getIsTavixSwiftlaneEnabledHandler", "tavixSwiftlaneCheckBox",
         C::Check, TOGGLED, "slotTavixSwiftlane(bool)", P, M, true},
        check(6, "IsMatchReceiverResolutionEnabledHandler", "IsMatchReceiverResolutionEnabled",
              "IsMatchReceiverResolutionEnabled.IsMutable", "getIsMatchReceiverResolutionEnabledHandler",
              "matchReceiverResolutionRadioButton"),
        check(7, "IsDisplayPropertiesEnabledHandler", "UseDisplayProperties", "UseDisplayProperties.IsMutable",
              "getIsDisplayPropertiesEnabledHandler", "enableDisplayPropertiesRadioButton"),
        check(8, "AutoHideMenuAndDockHandler", "AutoHideMenuAndDock", "AutoHideMenuAndDock.IsMutable",
              "getAutoHideMenuAndDockHandler", "enableAutoHideMenuAndDockCheckBox"),
        mutabilityOnly(9, "ExperienceIsMutableHandler", "Experience.IsMutable", "getExperienceIsMutableHandler"),
        {10, "ExperienceModeHandler", T::String, "Experience.Mode", "Experience.Mode.IsMutable",
         "getExperienceModeHandler", "adjustImageQualityCheckBox", C::ExperienceMode, TOGGLED,
         "slotAdjustImageQualityCheckBoxClicked(bool)", P, M},
        {11, "ExperienceMinImageQualityHandler", T::Int, "Experience.MinImageQuality",
         "Experience.MinImageQuality.IsMutable", "getExperienceMinImageQualityHandler", "minimumImageQualitySpinBox",
         C::Number, VALUE_CHANGED, UI_INT, P, M},
        {12, "ExperienceMinUpdateRateHandler", T::Int, "Experience.MinUpdateRate", "Experience.MinUpdateRate.IsMutable",
         "getExperienceMinUpdateRateHandler", "targetUpdateRateSpinBox", C::Number, VALUE_CHANGED, UI_INT, P, M},
        mutabilityOnly(13, "MicIsMutableHandler", "Mic.IsMutable", "getMicIsMutableHandler"),
        check(14, "MicIsEnabledHandler", "Mic.IsEnabled", "", "getMicIsEnabledHandler", "micSenderCheckBox", NO),
        mutabilityOnly(15, "AudioIsMutableHandler", "Audio.IsMutable", "getAudioIsMutableHandler"),
        check(16, "AudioIsEnabledHandler", "Audio.IsEnabled", "Audio.IsEnabled.IsMutable", "getAudioIsEnabledHandler",
              "audioSenderCheckBox"),
        check(17, "AudioIsInStereoHandler", "Audio.IsInStereo", "Audio.IsInStereo.IsMutable",
              "getAudioIsInStereoHandler", "audioStereoCheckBox"),
        check(18, "AudioIsFollowsFocusEnabledHandler", "Audio.IsFollowsFocusEnabled",
              "Audio.IsFollowsFocusEnabled.IsMutable", "getAudioIsFollowsFocusEnabledHandler",
              "audioFollowsFocusCheckBox"),
        {19, "AudioQualityHandler", T::Int, "Audio.Quality", "Audio.Quality.IsMutable", "getAudioQualityHandler",
         "audioQualityComboBox", C::ComboIndex, "activated(int)", UI_INT, P, M},
        mutabilityOnly(20, "UsbIsMutableHandler", "Usb.IsMutable", ""),
        check(21, "UsbIsEnabledHandler", "Usb.IsEnabled", "Usb.IsEnabled.IsMutable", "getUsbIsEnabledHandler",
              "enableUsbCheckBox"),
        {22, "UsbActiveSessionHandler", T::Int, "Usb.ActiveSession", "Usb.ActiveSession.IsMutable",
         "getUsbActiveSessionHandler", "selectSenderComboBox", C::ComboIndex, "activated(int)", UI_INT, P, M},
        {23, "NetworkDisconnectWarningGuiHandler", T::Bool, "Network.Timeout.IsGuiEnabled", "", "", "", C::None, "", "",
         NO, M},
        mutabilityOnly(24, "NetworkTimeoutIsMutableHandler", "Network.Timeout.IsMutable",
                       "getNetworkTimeoutIsMutableHandler"),
        {25, "NetworkTimeoutErrorHandler", T::Int, "Network.Timeout.Error", "Network.Timeout.Error.IsMutable",
         "getNetworkTimeoutErrorHandler", "generalTimeoutSpinBox", C::Number, VALUE_CHANGED, UI_INT, P, M, false, 1000},
        {26, "NetworkTimeoutWarningHandler", T::Int, "Network.Timeout.Warning", "Network.Timeout.Warning.IsMutable",
         "getNetworkTimeoutWarningHandler", "warningTimeoutSpinBox", C::Number, VALUE_CHANGED, UI_INT, P, M, false,
         1000},
        {27, "NetworkTimeoutDialogHandler", T::Int, "Network.Timeout.Dialog", "Network.Timeout.Dialog.IsMutable",
         "getNetworkTimeoutDialogHandler", "securityTimeoutSpinBox", C::Number, VALUE_CHANGED, UI_INT, P, M, false,
         1000},
        mutabilityOnly(28, "HotkeysIsMutableHandler", "Hotkeys.IsMutable", "getHotkeysIsMutableHandler",
                       "settingsPage4", C::Enable),
        {29, "HotkeysSetupModeHandler", T::Bool, "Hotkeys.IsSetupModeEnabled", "", "", "", C::None, "", "", NO, NO},
        {30, "HotkeysGameModeHandler", T::Bool, "Hotkeys.IsGameModeEnabled", "", "", "", C::None, "", "", NO, NO},
        check(31, "HotkeysIsKeyRepeatEnabledHandler", "Hotkeys.IsKeyRepeatEnabled",
              "Hotkeys.IsKeyRepeatEnabled.IsMutable", "getHotkeysIsKeyRepeatEnabledHandler", "enableKeyRepeatCheckBox"),
        check(32, "HotkeysIsSendFirstKeyInSequenceEnabledHandler", "Hotkeys.IsSendFirstKeyInSequenceEnabled",
              "Hotkeys.IsSendFirstKeyInSequenceEnabled.IsMutable", "getHotkeysIsSendFirstKeyInSequenceEnabledHandler",
              "sendFirstKeyCheckBox"),
        check(33, "HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler",
              "Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled",
              "Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled.IsMutable",
              "getHotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler", "mapCtrlAltEndCheckBox"),
        {34, "HotkeysSetupModeSequenceHandler", T::String, "Hotkeys.SetupModeSequence",
         "Hotkeys.SetupModeSequence.IsMutable", "getHotkeysSetupModeSequenceHandler", "quasiModeLineEdit", C::Text,
         "signalQuasiSequenceEntered(QString)", UI_STRING, P, M},
        mutabilityOnly(35, "ClipboardIsMutableHandler", "Clipboard.IsMutable", "getClipboardIsMutableHandler"),
        check(36, "ClipboardIsEnabledHandler", "Clipboard.IsEnabled", "Clipboard.IsEnabled.IsMutable",
              "getClipboardIsEnabledHandler", "enableClipboardCheckBox"),
        {37, "ClipboardFilterStringHandler", T::String, "Clipboard.FilterString", "Clipboard.FilterString.IsMutable",
         "getClipboardFilterStringHandler", "", C::None, "", "", P, M},
        mutabilityOnly(38, "LogIsMutableHandler", "Log.IsMutable", ""),
        {39, "LogIsFileLoggerEnabledHandler", T::Bool, "Log.IsFileLoggerEnabled", "Log.IsFileLoggerEnabled.IsMutable",
         "getLogIsFileLoggerEnabledHandler", "fileLoggingCheckBox", C::Check, TOGGLED, UI_BOOL, P, M, false, 1, RESTORE,
         "clicked()", "slotDefaultUiHandler()"},
        {40, "LogFilenameHandler", T::String, "Log.Filename", "Log.Filename.IsMutable", "getLogFilenameHandler",
         "logFileLineEdit", C::Path, "textChanged(QString)", UI_STRING, P, M, false, 1, RESTORE, "clicked()",
         "slotDefaultUiHandler()"},
        {41, "LogMaxFileSizeHandler", T::Int, "Log.MaxFileSize", "Log.MaxFileSize.IsMutable",
         "getLogMaxFileSizeHandler", "logfileSizeSpinBox", C::Number, VALUE_CHANGED, UI_INT, P, M, false, 1, RESTORE,
         "clicked()", "slotDefaultUiHandler()"},
        {42, "LogLevelHandler", T::String, "Log.Level", "Log.Level.IsMutable", "getLogLevelHandler", "logLevelCheckBox",
         C::ComboText, "activated(QString)", UI_STRING, P, M, false, 1, RESTORE, "clicked()", "slotDefaultUiHandler()"},
        mutabilityOnly(43, "StatsIsMutableHandler", "Stats.IsMutable", "getStatsIsMutableHandler"),
        check(44, "StatsIsColorizerEnabledHandler", "Stats.IsColorizerEnabled", "Stats.IsColorizerEnabled.IsMutable",
              "getStatsIsColorizerEnabledHandler", "colorizerCheckBox"),
        {45, "ScalingHandler", T::Bool, "IsScalingEnabled", "IsScalingEnabled.IsMutable", "getScalingHandler", "",
         C::None, "", UI_BOOL, NO, NO},
        {46, "WindowModeHandler", T::WindowMode, "WindowMode", "WindowMode.IsMutable", "getWindowModeHandler", "",
         C::None, "", UI_MODE, NO, NO},
        {47, "SnapHandler", T::Bool, "IsSnapEnabled", "IsSnapEnabled.IsMutable", "getSnapHandler", "", C::None, "", "",
         NO, NO},
        mutabilityOnly(48, "ImageCodecIsMutableHandler", "ImageCodec.IsMutable", "getImageCodecIsMutableHandler"),
        {49, "ImageCodecQualityHandler", T::Int, "ImageCodec.Quality", "ImageCodec.Quality.IsMutable",
         "getImageCodecQualityHandler", "fixedQualitySlider", C::Number, VALUE_CHANGED, UI_INT, P, M},
        check(50, "ImageCodecIsBoostEnabledHandler", "ImageCodec.IsBoostEnabled", "ImageCodec.IsBoostEnabled.IsMutable",
              "getImageCodecIsBoostEnabledHandler", "boostCheckBox"),
        {51, "MaxImageUpdateRequestsHandler", T::Int, "MaxImageUpdateRequests", "", "", "", C::None, "", "", P, NO},
        {52, "ParentProcessIdHandler", T::Int, "ParentProcessId", "", "", "", C::None, "", "", P, NO},
        {53, "AuthenticatorIdHandler", T::String, "AuthenticatorId", "AuthenticatorId.IsMutable",
         "getAuthenticatorIdHandler", "", C::None, "", "", P, M, true},
        // Kept for the settings page only: no connection is made through a proxy.
        check(54, "NetworkProxyEnabledHandler", "Network.ProxyEnabled", "Network.ProxyEnabled.IsMutable",
              "getNetworkProxyEnabledHandler", "enableProxyCheckBox"),
        {55, "NetworkProxyAddressHandler", T::String, "Network.ProxyAddress", "Network.ProxyAddress.IsMutable",
         "getNetworkProxyAddressHandler", "proxyAddressLineEdit", C::Text, "textChanged(QString)", UI_STRING, P, M},
        {56, "NetworkProxyPortHandler", T::String, "Network.ProxyPort", "Network.ProxyPort.IsMutable",
         "getNetworkProxyPortHandler", "proxyPortLineEdit", C::Text, "textChanged(QString)", UI_STRING, P, M},
    };
    // The auto-hide switch outlives a deactivation like the three other rows marked so.
    rows[7].staysConnected = true;
    // The group switches that govern the single mutability steps of their page.
    for (int n : {16, 17, 19}) {
        // The loops use row numbers and subtract 1 for the position: 16 becomes rows[15], the
        // AudioIsEnabledHandler row. Row 18 is not in the list and gets no group here.
        rows[n - 1].enableGroup = "Audio.IsMutable";
    }
    for (int n : {21, 22}) {
        // A group is named by the mutability key of its switch row, here row 20. It is plain text,
        // so both spellings have to stay the same.
        rows[n - 1].enableGroup = "Usb.IsMutable";
    }
    for (int n : {25, 26, 27}) {
        // The three timeout rows carry two conditions: the group lock of row 24 and the absence of
        // a connection.
        rows[n - 1].enableGroup = "Network.Timeout.IsMutable";
        rows[n - 1].enableOnlyWhileDisconnected = true;
    }
    // A bare subscript is a position, not a row number: rows[23] is row 24, the lock of the
    // timeout group, which thus has the same connection condition as the rows it governs.
    rows[23].enableOnlyWhileDisconnected = true;
    for (int n : {31, 32, 33, 34}) {
        // The switch of this group is row 28, which also enables the whole page that its control
        // column names.
        rows[n - 1].enableGroup = "Hotkeys.IsMutable";
    }
    // Position 35 is row 36, the clipboard check box. Row 37 has no control and gets no group.
    rows[35].enableGroup = "Clipboard.IsMutable";
    for (int n : {39, 40, 41, 42}) {
        // These are the rows that share the restore button; their switch is row 38.
        rows[n - 1].enableGroup = "Log.IsMutable";
    }
    // Position 43 is row 44, the colorizer check box, governed by row 43.
    rows[43].enableGroup = "Stats.IsMutable";
    // Position 49 is row 50, the boost check box. Row 49 is not given the group because
    // ImageCodecQualityHandler::applyEnable reads "ImageCodec.IsMutable" itself; rows 10 to 12
    // likewise check "Experience.IsMutable" in their handlers.
    rows[49].enableGroup = "ImageCodec.IsMutable";
    // Validation of values a UI change or another source may store.
    rows[21].minimum = 0;
    return rows;
}

} // namespace

// The table is built by the first call, and C++ makes that initialization safe even when two
// threads arrive together. It is never changed afterwards, so references to it and to its rows
// stay valid until the program ends.
const std::vector<HandlerRow>& handlerTable()
{
    static const std::vector<HandlerRow> rows = makeTable();
    return rows;
}

const HandlerRow& handlerRow(int number)
{
    const auto& rows = handlerTable();
    // Accepts 1 to 56 with the present table; 0 and 57 throw instead of reading outside the
    // vector. The size is cast to int so that a negative number is compared as negative.
    if (number < 1 || number > static_cast<int>(rows.size())) {
        throw std::out_of_range("no setting handler number " + std::to_string(number));
    }
    return rows[number - 1];
}

const std::vector<HandlerStep>& initialSyncSteps()
{
    // The lambda runs once, on the first call. If a number in the order has no row, handlerRow
    // throws, the list stays unbuilt and the next call tries again.
    static const std::vector<HandlerStep> steps = [] {
        // Connection and display first, then the performance page in the order its controls depend
        // on one another, then the remaining pages in table order, and the three rows without a page.
        std::vector<int> order = {1, 2, 3, 6, 7, 8, 9, 48, 49, 50, 4, 5, 11, 12, 10};
        // The proxy rows came after the table was numbered; they sync after the other network rows:
        // the box, its port, its address.
        for (int n = 13; n <= 27; ++n) {
            // Rows 13 to 27: microphone, audio, USB and the network timeouts.
            order.push_back(n);
        }
        order.insert(order.end(), {54, 56, 55});
        for (int n = 28; n <= 44; ++n) {
            // Rows 28 to 44, from the hotkeys to the statistics.
            order.push_back(n);
        }
        // The order now holds 15 + 15 + 3 + 17 + 3 = 53 of the 56 rows. Rows 45, 46 and 47 are not
        // in it, so setting their sync flags would not be enough to have them applied at start-up;
        // their numbers would have to be added here as well.
        order.insert(order.end(), {51, 52, 53});
        std::vector<HandlerStep> result;
        for (int n : order) {
            const HandlerRow& row = handlerRow(n);
            // A row gives up to two steps, the value before the lock: row 2 gives {2, P} and {2,
            // M}, row 3 only {3, P}, row 9 only {9, M}, and row 29 none although it is in the
            // order.
            if (row.syncProperty) {
                result.push_back({n, HandlerStep::P});
            }
            if (row.syncMutability) {
                result.push_back({n, HandlerStep::M});
            }
        }
        return result;
    }();
    return steps;
}

// These lists do not look at the sync flags of the rows, and their numbers are not checked here,
// so they have to be kept in step with the table by hand. All of them are built on the first call,
// whatever the occasion, and the returned reference stays valid.
const std::vector<HandlerStep>& reapplicationSteps(HandlerOccasion occasion)
{
    using S = HandlerStep;
    // Activation begins with the two steps that deactivation also runs and then applies the values
    // of rows 3, 6 and 7 again.
    static const std::vector<HandlerStep> activated = {{22, S::P}, {18, S::M}, {3, S::P}, {6, S::P}, {7, S::P}};
    static const std::vector<HandlerStep> deactivated = {{22, S::P}, {18, S::M}};
    // A new connection needs the codec values again because handlers such as those of rows 49 and
    // 50 pass over sessions that are not connected. The codec lock, row 48, comes before the rows
    // it governs. The first nine steps are the same as those of a reconnect, so a change to the
    // codec rows usually concerns both lists.
    static const std::vector<HandlerStep> connected = {{48, S::M}, {49, S::P}, {49, S::M}, {50, S::P}, {50, S::M},
                                                       {4, S::P},  {4, S::M},  {5, S::P},  {5, S::M},  {11, S::P},
                                                       {12, S::P}, {10, S::P}, {9, S::M},  {18, S::P}, {22, S::M}};
    // A reconnect's image-codec rows; the rows it refreshes once the panel shows the session again
    // are the director's own steps.
    static const std::vector<HandlerStep> reconnected = {{48, S::M}, {49, S::P}, {49, S::M}, {50, S::P}, {50, S::M},
                                                         {4, S::P},  {4, S::M},  {5, S::P},  {5, S::M}};
    // The last session's end: the USB rows follow their locks again.
    static const std::vector<HandlerStep> disconnected = {{20, S::M}, {21, S::M}, {22, S::M}};
    // The group lock comes first, and for rows 21 and 22 the lock comes before the value, the
    // reverse of the start-up order.
    static const std::vector<HandlerStep> usb = {{20, S::M}, {21, S::M}, {21, S::P}, {22, S::M}, {22, S::P}};
    // Group lock first here too, but each row then takes its value before its own lock, as at
    // start-up.
    static const std::vector<HandlerStep> clipboard = {{35, S::M}, {36, S::P}, {36, S::M}, {37, S::P}, {37, S::M}};
    // Only the lock of the USB session choice is applied again; its value is left alone.
    static const std::vector<HandlerStep> setUp = {{22, S::M}};
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new occasion. Until it gets a case of its own, such an occasion falls through to the
    // list for SessionsSetUp.
    switch (occasion) {
    case HandlerOccasion::SessionActivated:
        return activated;
    case HandlerOccasion::SessionDeactivated:
        return deactivated;
    case HandlerOccasion::SessionConnected:
        return connected;
    case HandlerOccasion::SessionReconnected:
        return reconnected;
    case HandlerOccasion::SessionDisconnected:
        return disconnected;
    case HandlerOccasion::UsbSessionCreated:
        return usb;
    case HandlerOccasion::ClipboardSessionCreated:
        return clipboard;
    case HandlerOccasion::SessionsSetUp:
        break;
    }
    return setUp;
}

} // namespace Receiver
