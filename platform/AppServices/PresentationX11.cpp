// The presentation options on X11. Hiding the menu bar and the Dock means, on an X11 desktop, that
// the active window is kept above panels and docks: the window manager is asked to add
// _NET_WM_STATE_ABOVE to it, and to take it away again when the default presentation returns.
// The options are recorded as well, so callers read back what is in force. Without an X display
// (the offscreen platform) only the record changes. UI thread.
#include "AppServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include <atomic>

namespace Utilities {

namespace {

constexpr unsigned kAutoHideDockAndMenu = 1 + 4;
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;

std::atomic<unsigned> g_presentation{0};
// The window kept above the panels, so the default presentation releases that one.
QPointer<QWidget> g_raisedWindow;

bool onX11()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

// One connection for every request, kept for the life of the process, so that the window manager
// gets them in the order they were made (requests on separate connections may overtake).
Display* connection()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Takes the above state out of the window's own state list. A mode change re-creates the native
// window (unmapped and mapped again by the toolkit's connection); a window manager ignores a
// request for a window it does not manage at that moment, and on the next map reads the list it
// left on the window. Edited here, the list no longer carries the state into that map.
void dropAboveFromStateList(Display* display, Window window, Atom state, Atom above)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
        return;
    }
    std::vector<Atom> kept;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (atoms[i] == above) {
                found = true;
            } else {
                kept.push_back(atoms[i]);
            }
        }
    }
    XFree(data);
    if (found) {
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
    }
}

// Asks the window manager (EWMH) to add or remove the above state of a top-level window, and
// waits until the server has passed the request on.
void requestAbove(QWidget* window, bool above)
{
    Display* display = connection();
    if (display == nullptr) {
        return;
    }
    if (!above) {
        dropAboveFromStateList(display, static_cast<Window>(window->winId()),
                               XInternAtom(display, "_NET_WM_STATE", False),
                               XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? kNetWmStateAdd : kNetWmStateRemove;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = kSourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

} // namespace

void autoHideMenuAndDock(bool hideForWindowState, bool userWantsHiding)
{
    const unsigned options = (hideForWindowState && userWantsHiding) ? kAutoHideDockAndMenu : 0u;
    g_presentation = options;
    if (!onX11()) {
        return;
    }
    QWidget* active = QApplication::activeWindow();
    if (options != 0 && active != nullptr) {
        if (g_raisedWindow != nullptr && g_raisedWindow != active) {
            requestAbove(g_raisedWindow, false);
        }
        g_raisedWindow = active;
        requestAbove(active, true);
    } else if (options == 0 && g_raisedWindow != nullptr) {
        requestAbove(g_raisedWindow, false);
        g_raisedWindow = nullptr;
    }
}

unsigned presentationOptions()
{
    return g_presentation;
}

} // namespace Utilities
