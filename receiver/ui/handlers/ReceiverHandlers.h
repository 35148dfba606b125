#pragma once

#include "TableHandler.h"

namespace Receiver {

// The UI-director setting handlers, one class per row of the handler table (HandlerRow.cpp gives
// each its keys, control and sync). Each is made by the director with itself as the only argument
// and held through its Qt face (UIDirectorHandlerBool, ...Int, ...String or ...WindowMode). UI thread.
#define TELVANE_RECEIVER_HANDLER(Name, Face, Number)                                                         \
    class Name : public TableHandler<UIDirectorHandler##Face> {                                              \
    public:                                                                                                  \
        static constexpr int NUMBER = Number;                                                                \
        explicit Name(IUiDirector& director) : TableHandler<UIDirectorHandler##Face>(director, Number) {}     \
    };

TELVANE_RECEIVER_HANDLER(SenderVerficiationEnabledhandler, String, 1)
TELVANE_RECEIVER_HANDLER(IsAlwaysPromptCredentialsEnabledHandler, Bool, 2)
TELVANE_RECEIVER_HANDLER(IsGlobalImageUpdateEnabledHandler, Bool, 3)
TELVANE_RECEIVER_HANDLER(IsMatchReceiverResolutionEnabledHandler, Bool, 6)
TELVANE_RECEIVER_HANDLER(IsDisplayPropertiesEnabledHandler, Bool, 7)
TELVANE_RECEIVER_HANDLER(AutoHideMenuAndDockHandler, Bool, 8)
TELVANE_RECEIVER_HANDLER(ExperienceIsMutableHandler, Bool, 9)
TELVANE_RECEIVER_HANDLER(MicIsMutableHandler, Bool, 13)
TELVANE_RECEIVER_HANDLER(MicIsEnabledHandler, Bool, 14)
TELVANE_RECEIVER_HANDLER(AudioIsMutableHandler, Bool, 15)
TELVANE_RECEIVER_HANDLER(AudioIsEnabledHandler, Bool, 16)
TELVANE_RECEIVER_HANDLER(AudioIsInStereoHandler, Bool, 17)
TELVANE_RECEIVER_HANDLER(AudioIsFollowsFocusEnabledHandler, Bool, 18)
TELVANE_RECEIVER_HANDLER(AudioQualityHandler, Int, 19)
TELVANE_RECEIVER_HANDLER(UsbIsMutableHandler, Bool, 20)
TELVANE_RECEIVER_HANDLER(UsbIsEnabledHandler, Bool, 21)
TELVANE_RECEIVER_HANDLER(UsbActiveSessionHandler, Int, 22)
TELVANE_RECEIVER_HANDLER(NetworkDisconnectWarningGuiHandler, Bool, 23)
TELVANE_RECEIVER_HANDLER(NetworkTimeoutIsMutableHandler, Bool, 24)
TELVANE_RECEIVER_HANDLER(NetworkTimeoutErrorHandler, Int, 25)
TELVANE_RECEIVER_HANDLER(NetworkTimeoutWarningHandler, Int, 26)
TELVANE_RECEIVER_HANDLER(NetworkTimeoutDialogHandler, Int, 27)
TELVANE_RECEIVER_HANDLER(HotkeysIsMutableHandler, Bool, 28)
TELVANE_RECEIVER_HANDLER(HotkeysSetupModeHandler, Bool, 29)
TELVANE_RECEIVER_HANDLER(HotkeysGameModeHandler, Bool, 30)
TELVANE_RECEIVER_HANDLER(HotkeysIsKeyRepeatEnabledHandler, Bool, 31)
TELVANE_RECEIVER_HANDLER(HotkeysIsSendFirstKeyInSequenceEnabledHandler, Bool, 32)
TELVANE_RECEIVER_HANDLER(HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler, Bool, 33)
TELVANE_RECEIVER_HANDLER(HotkeysSetupModeSequenceHandler, String, 34)
TELVANE_RECEIVER_HANDLER(ClipboardIsMutableHandler, Bool, 35)
TELVANE_RECEIVER_HANDLER(ClipboardIsEnabledHandler, Bool, 36)
TELVANE_RECEIVER_HANDLER(ClipboardFilterStringHandler, String, 37)
TELVANE_RECEIVER_HANDLER(LogIsMutableHandler, Bool, 38)
TELVANE_RECEIVER_HANDLER(LogIsFileLoggerEnabledHandler, Bool, 39)
TELVANE_RECEIVER_HANDLER(LogFilenameHandler, String, 40)
TELVANE_RECEIVER_HANDLER(LogMaxFileSizeHandler, Int, 41)
TELVANE_RECEIVER_HANDLER(LogLevelHandler, String, 42)
TELVANE_RECEIVER_HANDLER(StatsIsMutableHandler, Bool, 43)
TELVANE_RECEIVER_HANDLER(StatsIsColorizerEnabledHandler, Bool, 44)
TELVANE_RECEIVER_HANDLER(ScalingHandler, Bool, 45)
TELVANE_RECEIVER_HANDLER(WindowModeHandler, WindowMode, 46)
TELVANE_RECEIVER_HANDLER(SnapHandler, Bool, 47)
TELVANE_RECEIVER_HANDLER(ImageCodecIsMutableHandler, Bool, 48)
TELVANE_RECEIVER_HANDLER(ImageCodecQualityHandler, Int, 49)
TELVANE_RECEIVER_HANDLER(ImageCodecIsBoostEnabledHandler, Bool, 50)
TELVANE_RECEIVER_HANDLER(MaxImageUpdateRequestsHandler, Int, 51)
TELVANE_RECEIVER_HANDLER(ParentProcessIdHandler, Int, 52)
TELVANE_RECEIVER_HANDLER(AuthenticatorIdHandler, String, 53)

#undef TELVANE_RECEIVER_HANDLER

using TableHandlerBool = TableHandler<UIDirectorHandlerBool>;
using TableHandlerInt = TableHandler<UIDirectorHandlerInt>;
using TableHandlerString = TableHandler<UIDirectorHandlerString>;

// Advanced video compression: the check box reaches the handler through a signal of its own.
class IsReduceBandwidthHandler : public TableHandlerBool {
    Q_OBJECT
public:
    static constexpr int NUMBER = 4;
    explicit IsReduceBandwidthHandler(IUiDirector& director);

signals:
    void signalReduceBandwidthRadioButtonClicked(bool);

public slots:
    void slotReduceBandwidth(bool checked);
};

// The accelerated transport: the check box reaches the handler through a signal of its own.
class IsTavixSwiftlaneHandler : public TableHandlerBool {
    Q_OBJECT
public:
    static constexpr int NUMBER = 5;
    explicit IsTavixSwiftlaneHandler(IUiDirector& director);

signals:
    void signalTavixSwiftlaneRadioButtonClicked(bool);

public slots:
    void slotTavixSwiftlane(bool checked);
};

// The experience mode: the adaptive-quality check box turns into a mode name on its way to the
// handler ("AdjustImageQuality" checked, "FixedImageQuality" unchecked).
class ExperienceModeHandler : public TableHandlerString {
    Q_OBJECT
public:
    static constexpr int NUMBER = 10;
    explicit ExperienceModeHandler(IUiDirector& director);
    ~ExperienceModeHandler() override;

signals:
    void signalAdjustImageQualityCheckBoxClicked(QString);

public slots:
    void slotAdjustImageQualityCheckBoxClicked(bool checked);
};

// The two rows of the adaptive quality: enabled only while the adaptive check box is checked and
// their key may be changed.
class ExperienceMinImageQualityHandler : public TableHandlerInt {
    Q_OBJECT
public:
    static constexpr int NUMBER = 11;
    explicit ExperienceMinImageQualityHandler(IUiDirector& director);

public slots:
    void slotEnableUi(bool adjustChecked);
};

class ExperienceMinUpdateRateHandler : public TableHandlerInt {
    Q_OBJECT
public:
    static constexpr int NUMBER = 12;
    explicit ExperienceMinUpdateRateHandler(IUiDirector& director);

public slots:
    void slotEnableUi(bool adjustChecked);
};

} // namespace Receiver
