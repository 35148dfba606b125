#pragma once

// The connection, security and display handlers that act on the running system: the sessions'
// image-update, resolution and authenticator settings, the menu bar and Dock, and the scaling,
// window mode and snapping of every display window. UI thread only.

#include "HandlerClass.h"

namespace Receiver {

// Every session: global image updates on or off.
TELVANE_HANDLER_CLASS(IsGlobalImageUpdateEnabledHandler, Bool, 3)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

// Every session: the receiver's resolution matched or not.
TELVANE_HANDLER_CLASS(IsMatchReceiverResolutionEnabledHandler, Bool, 6)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

// Menu bar and Dock hide automatically while the active display window is borderless and the
// setting is on, and show normally otherwise; nothing without an active display window.
TELVANE_HANDLER_CLASS(AutoHideMenuAndDockHandler, Bool, 8)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

// Scaling of every display window. The menu bar's own change is written with the setting's
// signals blocked: the menu bar has switched the active window already, and the others stay.
TELVANE_HANDLER_CLASS(ScalingHandler, Bool, 45)
void updateProperty(bool value) override;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// The window mode of every display window; a window's own change is written with the setting's
// signals blocked, so that only that window changes.
TELVANE_HANDLER_CLASS(WindowModeHandler, WindowMode, 46)
void updateProperty(WindowMode value) override;

protected:
void applyDomain(WindowMode value) override;
void showUi(WindowMode value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// Snapping of every display window.
TELVANE_HANDLER_CLASS(SnapHandler, Bool, 47)
protected:
void showUi(bool value) override;
TELVANE_HANDLER_END

// Every session's authenticator id; its own write is blocked like the scaling's.
TELVANE_HANDLER_CLASS(AuthenticatorIdHandler, String, 53)
void updateProperty(QString value) override;

protected:
void applyDomain(QString value) override;
void applyEnable(bool) override {}
TELVANE_HANDLER_END

} // namespace Receiver
