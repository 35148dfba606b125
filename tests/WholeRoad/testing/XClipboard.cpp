#include "tests/WholeRoad/testing/XClipboard.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

// Last: the X headers define short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace WholeRoad {

namespace {

// How long a client that takes a text in pieces, or an owner that gives one, may pause.
constexpr std::chrono::seconds kPiecePatience(10);

// A client may go away in the middle of a transfer, after which a step towards its window fails:
// told, not fatal (Xlib's own handler ends the process).
int reportXError(Display*, XErrorEvent* error)
{
    std::fprintf(stderr, "senderHost: X error %d on request %d (resource 0x%lx)\n", error->error_code,
                 error->request_code, error->resourceid);
    return 0;
}

// The clipboard's wire ends lines with CR LF; the display's clients with LF.
std::string withDisplayLineEnds(const std::string& text)
{
    std::string local;
    local.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        local += text[i];
    }
    return local;
}

} // namespace

XClipboard::XClipboard(std::function<void(const std::string&)> copiedOnDisplay) : m_copied(std::move(copiedOnDisplay))
{
    static std::once_flag handler;
    std::call_once(handler, [] { XSetErrorHandler(reportXError); });
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        throw std::runtime_error("the X display for the sender's clipboard cannot be opened");
    }
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    // The pieces of a text an owner sends in pieces arrive as changes of a property of this window.
    XSelectInput(m_display, m_window, PropertyChangeMask);
    m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    m_targets = XInternAtom(m_display, "TARGETS", False);
    m_textAtom = XInternAtom(m_display, "TEXT", False);
    m_incr = XInternAtom(m_display, "INCR", False);
    m_property = XInternAtom(m_display, "WHOLE_ROAD_CLIPBOARD", False);
    // A request's length counts 4-byte units, its header included.
    m_pieceBytes = static_cast<std::size_t>(XMaxRequestSize(m_display)) * 4 - 1024;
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
    if (text.size() > MAX_TEXT_BYTES) {
        std::fprintf(stderr, "senderHost: a copied text of %zu bytes is over the clipboard's %zu\n", text.size(),
                     MAX_TEXT_BYTES);
        return;
    }
    auto local = std::make_shared<const std::string>(withDisplayLineEnds(text));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = std::move(local);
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
        dropStalledTransfers();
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
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        servePiece(event.xproperty.window, event.xproperty.atom);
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
        std::shared_ptr<const std::string> text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            text = m_held;
        }
        if (text->size() <= m_pieceBytes) {
            XChangeProperty(m_display, request.requestor, property, m_utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text->data()), static_cast<int>(text->size()));
        } else {
            // Announced by its size; the client deletes the announcement to ask for the first piece.
            XSelectInput(m_display, request.requestor, PropertyChangeMask);
            const long size = static_cast<long>(text->size());
            XChangeProperty(m_display, request.requestor, property, m_incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            m_transfers.push_back({request.requestor, property, text, 0, std::chrono::steady_clock::now()});
        }
        reply.xselection.property = property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
}

void XClipboard::servePiece(unsigned long requestor, unsigned long property)
{
    const auto transfer = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& each) {
        return each.requestor == requestor && each.property == property;
    });
    if (transfer == m_transfers.end()) {
        return;
    }
    const std::size_t bytes = std::min(m_pieceBytes, transfer->text->size() - transfer->offset);
    XChangeProperty(m_display, requestor, property, m_utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer->text->data() + transfer->offset),
                    static_cast<int>(bytes));
    if (bytes == 0) {
        XSelectInput(m_display, requestor, NoEventMask);
        m_transfers.erase(transfer);
        return;
    }
    transfer->offset += bytes;
    transfer->lastStep = std::chrono::steady_clock::now();
}

void XClipboard::dropStalledTransfers()
{
    const auto now = std::chrono::steady_clock::now();
    const auto stalled = [&](const Transfer& transfer) {
        if (now - transfer.lastStep < kPiecePatience) {
            return false;
        }
        std::fprintf(stderr, "senderHost: a client took %zu of %zu bytes of the clipboard and then no more\n",
                     transfer.offset, transfer.text->size());
        XSelectInput(m_display, transfer.requestor, NoEventMask);
        return true;
    };
    m_transfers.erase(std::remove_if(m_transfers.begin(), m_transfers.end(), stalled), m_transfers.end());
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
    // Deleting the property as it is read also asks an owner that sends in pieces for the first.
    const int status = XGetWindowProperty(m_display, m_window, m_property, 0, MAX_TEXT_BYTES / 4 + 1, True,
                                          AnyPropertyType, &type, &format, &items, &after, &data);
    std::string text;
    bool read = false;
    if (status == Success && type == m_incr) {
        read = readPieces(text);
    } else if (status == Success && data != nullptr && format == 8 && type == m_utf8 && after == 0 &&
               items <= MAX_TEXT_BYTES) {
        text.assign(reinterpret_cast<const char*>(data), items);
        read = true;
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (read) {
        m_copied(text);
        return;
    }
    std::fprintf(stderr, "senderHost: the display's clipboard text was not read (not UTF-8 text, or over %zu bytes)\n",
                 MAX_TEXT_BYTES);
}

bool XClipboard::readPieces(std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + kPiecePatience;
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            const XPropertyEvent& change = event.xproperty;
            if (event.type != PropertyNotify || change.window != m_window || change.atom != m_property ||
                change.state != PropertyNewValue) {
                handle(event);
                continue;
            }
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const int status = XGetWindowProperty(m_display, m_window, m_property, 0, MAX_TEXT_BYTES / 4 + 1, True,
                                                  AnyPropertyType, &type, &format, &items, &after, &data);
            const std::string piece = status == Success && data != nullptr && format == 8
                                          ? std::string(reinterpret_cast<const char*>(data), items)
                                          : std::string();
            if (data != nullptr) {
                XFree(data);
            }
            // The announcement's own change, read and deleted already, leaves no property.
            if (status == Success && type == None) {
                continue;
            }
            if (status != Success || format != 8 || after != 0 || text.size() + piece.size() > MAX_TEXT_BYTES) {
                return false;
            }
            if (piece.empty()) {
                return true;
            }
            text += piece;
            deadline = std::chrono::steady_clock::now() + kPiecePatience;
        }
        ::poll(&connection, 1, 50);
    }
    std::fprintf(stderr, "senderHost: the display's clipboard owner stopped after %zu bytes of its text\n",
                 text.size());
    return false;
}

} // namespace WholeRoad
