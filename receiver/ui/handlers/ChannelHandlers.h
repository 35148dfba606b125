#pragma once

// The audio, microphone and USB handlers: the channel wrappers of the sessions are switched,
// by the focus rule where the focus matters, and every control of a channel the platform does
// not support stays disabled and unchecked. UI thread only.

#include "HandlerClass.h"

namespace Receiver {

TELVANE_HANDLER_CLASS(MicIsMutableHandler, Bool, 13)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(MicIsEnabledHandler, Bool, 14)
protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(AudioIsMutableHandler, Bool, 15)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(AudioIsEnabledHandler, Bool, 16)
void enableUi(bool enabled) override;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(AudioIsInStereoHandler, Bool, 17)
void enableUi(bool enabled) override;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

// Switching follow-focus moves the audio to the focused session's channel, or back to all.
TELVANE_HANDLER_CLASS(AudioIsFollowsFocusEnabledHandler, Bool, 18)
void enableUi(bool enabled) override;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(AudioQualityHandler, Int, 19)
void enableUi(bool enabled) override;

protected:
void applyDomain(int value) override;
void showUi(int value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(UsbIsMutableHandler, Bool, 20)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// USB on or off on the session of the USB target number: "Usb.ActiveSession" when the receiver
// is embedded or in directory mode, else the first session.
TELVANE_HANDLER_CLASS(UsbIsEnabledHandler, Bool, 21)
void enableUi(bool enabled) override;
// The session number USB goes to, -1 for none.
int targetSession() const;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

// The session that has the USB channel. A negative number is replaced by the default without a
// change notification (two ERROR lines).
TELVANE_HANDLER_CLASS(UsbActiveSessionHandler, Int, 22)
void enableUi(bool enabled) override;
void updateProperty(int value) override;
int validatePropertyValue(int value);
int activeUsbSession() const
{
    return m_activeUsbSession;
}

protected:
void applyDomain(int value) override;
void showUi(int value) override;

private:
// Switches USB on every session of the number; true when one had it.
bool switchUsb(int sessionNumber, bool on);
int m_activeUsbSession = -1;
TELVANE_HANDLER_END

} // namespace Receiver
