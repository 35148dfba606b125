#include "tests/WholeRoad/testing/XClipboard.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

// Last: the X headers define short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace WholeRoad {

XClipboard::XClipboard(std::function<void(const std::string&)> copiedOnDisplay) : m_copied(std::move(copiedOnDisplay))
{
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        throw std::runtime_error("the X display for the sender's clipboard cannot be opened");
    }
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    m_targets = XInternAtom(m_display, "TARGETS", False);
    m_textAtom = XInternAtom(m_display, "TEXT", False);
    m_property = XInternAtom(m_display, "WHOLE_ROAD_CLIPBOARD", False);
    // What the display's clipboard holds when the host starts is no copy of a person's.
    m_lastOwner = XGetSelectionOwner(m_display, m_clipboard);
    // Every taking of the selection is reported, also a second copy by the client that already
    // owns it (an xterm's next selection), which the owner's window alone would not show.
    int error = 0;
    if (XFixesQueryExtension(m_display, &m_fixesEvents, &error)) {
        XFixesSelectSelectionInput(m_display, m_window, m_clipboard, XFixesSetSelectionOwnerNotifyMask);
        m_fixes = true;
    } else {
        std::fprintf(stderr, "senderHost: the X display has no XFIXES; only a new clipboard owner is seen\n");
    }
    m_thread = std::thread([this] { run(); });
}

XClipboard::~XClipboard()
{
    m_stop = true;
    m_thread.join();
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void XClipboard::own(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (text.size() > MAX_TEXT_BYTES) {
        std::fprintf(stderr, "senderHost: a copied text of %zu bytes is over the clipboard's %zu\n", text.size(),
                     MAX_TEXT_BYTES);
        return;
    }
    m_held = text;
    m_ownPending = true;
}

void XClipboard::run()
{
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    while (!m_stop) {
        bool take = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::swap(take, m_ownPending);
        }
        if (take) {
            XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
            m_lastOwner = m_window;
        }
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
        const Window owner = XGetSelectionOwner(m_display, m_clipboard);
        if (!m_fixes && owner != None && owner != m_window && owner != m_lastOwner) {
            m_copyPending = true;
        }
        if (m_copyPending && owner != None && owner != m_window) {
            m_copyPending = false;
            m_lastOwner = owner;
            readOffered();
        }
        XFlush(m_display);
        ::poll(&connection, 1, 50);
    }
}

void XClipboard::handle(const XEvent& event)
{
    if (event.type == SelectionRequest) {
        serve(event);
    } else if (m_fixes && event.type == m_fixesEvents + XFixesSelectionNotify) {
        const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notice.owner != None && notice.owner != m_window) {
            m_copyPending = true;
        }
    }
}

void XClipboard::serve(const XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients name no property: the target's name serves.
    const Atom property = request.property == None ? request.target : request.property;
    if (request.target == m_targets) {
        const Atom targets[] = {m_targets, m_utf8, m_textAtom};
        XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 3);
        reply.xselection.property = property;
    } else if (request.target == m_utf8 || request.target == m_textAtom) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            text = m_held;
        }
        XChangeProperty(m_display, request.requestor, property, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.xselection.property = property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
}

void XClipboard::readOffered()
{
    XDeleteProperty(m_display, m_window, m_property);
    XConvertSelection(m_display, m_clipboard, m_utf8, m_property, m_window, CurrentTime);
    XFlush(m_display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    XEvent event;
    bool answered = false;
    while (!answered && !m_stop && std::chrono::steady_clock::now() < deadline) {
        while (XPending(m_display) > 0) {
            XNextEvent(m_display, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == m_window) {
                answered = true;
                break;
            }
            // A copy made meanwhile is read once this one is done.
            handle(event);
        }
        if (!answered) {
            ::poll(&connection, 1, 50);
        }
    }
    if (!answered || event.xselection.property == None) {
        std::fprintf(stderr, "senderHost: the display's new clipboard owner gave no text\n");
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display, m_window, m_property, 0, MAX_TEXT_BYTES / 4 + 1, True,
                                          AnyPropertyType, &type, &format, &items, &after, &data);
    if (status == Success && data != nullptr && format == 8 && type == m_utf8 && after == 0 &&
        items <= MAX_TEXT_BYTES) {
        const std::string text(reinterpret_cast<const char*>(data), items);
        XFree(data);
        m_copied(text);
        return;
    }
    if (data != nullptr) {
        XFree(data);
    }
    std::fprintf(stderr, "senderHost: the display's clipboard text was not read (not UTF-8 text, or over %zu bytes)\n",
                 MAX_TEXT_BYTES);
}

} // namespace WholeRoad
