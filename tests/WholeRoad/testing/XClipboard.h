#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Xlib's Display and XEvent, kept out of this header: the X headers define short macro names.
struct _XDisplay;
union _XEvent;

namespace WholeRoad {

// The CLIPBOARD selection of an X display as a sender's clipboard: it takes the text a receiver
// copied and serves it to the display's clients (as UTF8_STRING, STRING or TEXT), and it tells
// the text another client of the display copied to the callback, which hands it to the receiver:
// every copy the display's XFIXES reports, a second one by the same client included (without
// XFIXES, only a new owner of the selection). Texts are UTF-8, of any size up to MAX_TEXT_BYTES;
// one larger than an X request carries goes in pieces (INCR) both ways. A receiver's text comes
// with the clipboard wire's CR LF line ends and is served with the display's LF; a client's text
// is handed on as the client gave it.
//
// Threads: own may be called from any thread; the callback runs on the object's own X thread,
// which it starts in the constructor and joins in the destructor.
class XClipboard {
public:
    // The largest text taken either way: the largest whose UTF-16 form with its terminator the
    // clipboard's wire still sizes (an item's size is a signed 32-bit count).
    static constexpr std::size_t MAX_TEXT_BYTES = (0x7FFFFFFF - 2) / 2;

    // Opens its own connection to the X display named by DISPLAY; throws std::runtime_error when
    // it cannot.
    explicit XClipboard(std::function<void(const std::string&)> copiedOnDisplay);
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    // The display's clipboard holds text from now on (until another client copies).
    void own(const std::string& text);

private:
    // A text served to one client in pieces: the next piece goes once the client has deleted the
    // one before, and an empty piece ends it.
    struct Transfer {
        unsigned long requestor;
        unsigned long property;
        std::shared_ptr<const std::string> text;
        std::size_t offset;
        std::chrono::steady_clock::time_point lastStep;
    };

    void run();
    // Serves a client's request, or notes a copy made on the display (on the X thread).
    void handle(const _XEvent& event);
    // Answers one client's request for the text held.
    void serve(const _XEvent& request);
    // The next piece of a transfer whose client deleted the last one; drops transfers that
    // stalled.
    void servePiece(unsigned long requestor, unsigned long property);
    void dropStalledTransfers();
    // Asks the new owner for its text and hands it on; waits a short while at most.
    void readOffered();
    // Reads a text the owner sends in pieces into text; false when it breaks off or is too large.
    bool readPieces(std::string& text);

    const std::function<void(const std::string&)> m_copied;
    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_clipboard = 0, m_utf8 = 0, m_targets = 0, m_textAtom = 0, m_property = 0, m_incr = 0;
    // The most bytes one property change carries here.
    std::size_t m_pieceBytes = 0;
    std::mutex m_mutex;
    std::shared_ptr<const std::string> m_held = std::make_shared<const std::string>();
    bool m_ownPending = false;
    unsigned long m_lastOwner = 0;
    bool m_fixes = false;
    // On the X thread: a copy was reported and its text is yet to be read.
    bool m_copyPending = false;
    int m_fixesEvents = 0;
    // On the X thread.
    std::vector<Transfer> m_transfers;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace WholeRoad
