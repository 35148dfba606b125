#pragma once

#include "HandlerClass.h"

namespace Receiver {

// The UI-director setting handlers, one class per row of the handler table (HandlerRow.cpp gives
// each its keys, control and sync). Each is made by the director with itself as the only argument
// and held through its Qt face (UIDirectorHandlerBool, ...Int, ...String or ...WindowMode). The rows
// below only show, enable and write their setting; those that act on the running system are
// declared by page in the headers included at the end. UI thread.
#define TELVANE_RECEIVER_HANDLER(Name, Face, Number)                                                                   \
    class Name : public TableHandler<UIDirectorHandler##Face> {                                                        \
    public:                                                                                                            \
        static constexpr int NUMBER = Number;                                                                          \
        explicit Name(IUiDirector& director) : TableHandler<UIDirectorHandler##Face>(director, Number) {}              \
    };

TELVANE_RECEIVER_HANDLER(SenderVerficiationEnabledhandler, String, 1)
TELVANE_RECEIVER_HANDLER(IsAlwaysPromptCredentialsEnabledHandler, Bool, 2)
TELVANE_RECEIVER_HANDLER(IsDisplayPropertiesEnabledHandler, Bool, 7)
TELVANE_RECEIVER_HANDLER(NetworkDisconnectWarningGuiHandler, Bool, 23)
TELVANE_RECEIVER_HANDLER(HotkeysIsMutableHandler, Bool, 28)
TELVANE_RECEIVER_HANDLER(HotkeysSetupModeHandler, Bool, 29)
TELVANE_RECEIVER_HANDLER(ParentProcessIdHandler, Int, 52)

#undef TELVANE_RECEIVER_HANDLER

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

} // namespace Receiver

#include "ChannelHandlers.h"
#include "ClipboardLogStatsHandlers.h"
#include "ConnectionHandlers.h"
#include "ExperienceHandlers.h"
#include "HotkeyHandlers.h"
#include "NetworkHandlers.h"
