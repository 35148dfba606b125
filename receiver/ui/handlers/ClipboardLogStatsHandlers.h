#pragma once

// The clipboard, logging and statistics handlers: every session's clipboard wrapper is switched
// and given the format filter, the logging page's controls follow the log settings (the logging
// manager follows the settings itself), and the colorizer of every active display view is
// switched. UI thread only.

#include "HandlerClass.h"

namespace Receiver {

TELVANE_HANDLER_CLASS(ClipboardIsMutableHandler, Bool, 35)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(ClipboardIsEnabledHandler, Bool, 36)
void enableUi(bool enabled) override;

protected:
void applyDomain(bool value) override;
void showUi(bool value) override;
TELVANE_HANDLER_END

// Each wrapper hands the filter to the process's clipboard hub, so with several sessions the
// same filter is applied once per wrapper.
TELVANE_HANDLER_CLASS(ClipboardFilterStringHandler, String, 37)
protected:
void applyDomain(QString value) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(LogIsMutableHandler, Bool, 38)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(LogIsFileLoggerEnabledHandler, Bool, 39)
protected:
void showUi(bool value) override;
TELVANE_HANDLER_END

// The three file settings are usable only while file logging is checked.
TELVANE_HANDLER_CLASS(LogFilenameHandler, String, 40)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(LogMaxFileSizeHandler, Int, 41)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(LogLevelHandler, String, 42)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

TELVANE_HANDLER_CLASS(StatsIsMutableHandler, Bool, 43)
protected:
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// A colorizer switch that may not change is not shown at all.
TELVANE_HANDLER_CLASS(StatsIsColorizerEnabledHandler, Bool, 44)
protected:
void applyDomain(bool value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

} // namespace Receiver
