/*
 * Generates the handler classes from one macro, so they differ only in name, base class, value
 * type and key template. Each object works out its full key once, while it is constructed, from
 * the session id of the window's view, and getPropertyName then returns that stored copy. The
 * window therefore needs its view before its handlers are made: a handler built earlier keeps a
 * key for session 0, even if a view is set later. The update methods are only declared here, and
 * each class has its own bodies in the .cpp.
 */
#pragma once

// The ten per-session setting handlers of a display window: each watches one "Session.#.…" key of
// its window's session and calls the window (or its view) when the setting changes. Made, owned
// and deleted by the window; UI thread only.

#include "receiver/ui/handlers/DisplayViewWindowHandler.h"

#include <string>

namespace Receiver {

// A handler's key template with the session id in place of "#".
std::string displayWindowKey(const IDisplayViewWindow& window, const char* keyTemplate);

// Value is the parameter type of both update methods and has to match what Face declares, or the
// overrides do not compile. Face is initialised before m_key, and the key is built from the
// constructor's window argument, not through the base. #Name turns the class name into the
// handlerName text, so renaming a class changes that text too. A new setting takes one more use of
// this macro and two method bodies in the .cpp; without the bodies the program does not link.
#define TELVANE_DISPLAY_WINDOW_HANDLER(Name, Face, Value, KeyTemplate)                                                 \
    class Name : public Face {                                                                                         \
    public:                                                                                                            \
        static constexpr const char* KEY = KeyTemplate;                                                                \
        explicit Name(IDisplayViewWindow& window) : Face(window), m_key(displayWindowKey(window, KEY)) {}              \
        std::string getPropertyName() const override { return m_key; }                                                 \
        void updateDomain(Value value) override;                                                                       \
        void updateProperty(Value value) override;                                                                     \
                                                                                                                       \
    protected:                                                                                                         \
        QString handlerName() const override { return QStringLiteral(#Name); }                                         \
                                                                                                                       \
    private:                                                                                                           \
        std::string m_key;                                                                                             \
    };

// Each template needs its "#" between two dots, since displayWindowKey looks for ".#." and returns
// any other text unchanged, which would make all sessions share one key.
TELVANE_DISPLAY_WINDOW_HANDLER(HighlightColorHandler, DisplayViewWindowHandlerString, QString,
                               "Session.#.RemoteDisplayWindow.HighlightColor")
TELVANE_DISPLAY_WINDOW_HANDLER(IsHighlightColorEnabledHandler, DisplayViewWindowHandlerBool, bool,
                               "Session.#.RemoteDisplayWindow.IsHighlightColorEnabled")
TELVANE_DISPLAY_WINDOW_HANDLER(IsRemoteDisplayWindowVisibleHandler, DisplayViewWindowHandlerBool, bool,
                               "Session.#.RemoteDisplayWindow.IsVisible")
TELVANE_DISPLAY_WINDOW_HANDLER(ScrollXHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.ScrollX")
TELVANE_DISPLAY_WINDOW_HANDLER(ScrollYHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.ScrollY")
TELVANE_DISPLAY_WINDOW_HANDLER(RemoteDisplayWindowXHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.X")
TELVANE_DISPLAY_WINDOW_HANDLER(RemoteDisplayWindowYHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.Y")
TELVANE_DISPLAY_WINDOW_HANDLER(RemoteDisplayWindowWidthHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.Width")
TELVANE_DISPLAY_WINDOW_HANDLER(RemoteDisplayWindowHeightHandler, DisplayViewWindowHandlerInt, int,
                               "Session.#.RemoteDisplayWindow.Height")
TELVANE_DISPLAY_WINDOW_HANDLER(IsToolbarPinnedHandler, DisplayViewWindowHandlerBool, bool, "Session.#.Toolbar.IsPinned")

#undef TELVANE_DISPLAY_WINDOW_HANDLER

} // namespace Receiver
