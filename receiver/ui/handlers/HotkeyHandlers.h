#pragma once

// The hotkey handlers: the special key sequences of every input system (the setup-mode sequence
// under id 0, the two Ctrl-Alt-End orders under ids 1 and 2), first-key pass-through and key
// repeat, and the game-mode switch of every active display view. UI thread only.

#include "HandlerClass.h"

#include "Properties/IProperty.h"

namespace Receiver {

TELVANE_HANDLER_CLASS(HotkeysGameModeHandler, Bool, 30)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(HotkeysIsKeyRepeatEnabledHandler, Bool, 31)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(HotkeysIsSendFirstKeyInSequenceEnabledHandler, Bool, 32)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler, Bool, 33)
static constexpr const char* CTRL_ALT_END = "Ctrl Down, Alt Down, End Down";
static constexpr const char* ALT_CTRL_END = "Alt Down, Ctrl Down, End Down";

protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

// The setup-mode sequence: 2 to 5 steps separated by ", ". A valid sequence is registered and
// shown. An invalid one is refused: while the sequence may be changed (both "Hotkeys.IsMutable"
// and its own mutability) the default sequence is registered and shown, with a WARN line and user
// error 18; otherwise no sequence opens setup mode, with an ERROR line and user error 19. Neither
// writes the setting, which keeps the invalid text.
TELVANE_HANDLER_CLASS(HotkeysSetupModeSequenceHandler, String, 34)
static constexpr const char* SEPARATOR = ", ";
static bool isValid(const QString& sequence);
void updateProperty(QString value) override;
void updateUi(QString value) override;

protected:
void applyDomain(QString value) override;
void applyEnable(bool enabled) override;

private:
// What the input systems are to use for the value, and whether the value was refused.
QString resolve(const QString& sequence, bool& refused, bool& changeable);
TELVANE_HANDLER_END

} // namespace Receiver
