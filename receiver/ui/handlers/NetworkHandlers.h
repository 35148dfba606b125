#pragma once

// The network time-out handlers: the error and warning time-outs go to every session in
// milliseconds, the spin boxes show whole seconds, and the controls are locked while any session
// is connected. UI thread only.

#include "HandlerClass.h"

namespace Receiver {

TELVANE_HANDLER_CLASS(NetworkTimeoutIsMutableHandler, Bool, 24)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(NetworkTimeoutErrorHandler, Int, 25)
protected:
void applyDomain(int value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(NetworkTimeoutWarningHandler, Int, 26)
protected:
void applyDomain(int value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// Read when a connection's security context is set up; no running session takes it.
TELVANE_HANDLER_CLASS(NetworkTimeoutDialogHandler, Int, 27)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// The proxy choice as the settings page shows it; nothing on the connect path reads it.
TELVANE_HANDLER_CLASS(NetworkProxyEnabledHandler, Bool, 54)
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(NetworkProxyAddressHandler, String, 55)
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(NetworkProxyPortHandler, String, 56)
TELVANE_HANDLER_END

} // namespace Receiver
