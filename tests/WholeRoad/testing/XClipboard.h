#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Xlib's Display and XEvent, kept out of this header: the X headers define short macro names.
struct _XDisplay;
union _XEvent;

namespace WholeRoad {

// The CLIPBOARD selection of an X display as a sender's clipboard: it takes the text a receiver
// copied and serves it to the display's clients (as UTF8_STRING, STRING or TEXT), and it tells
// the text another client of the display copied to the callback, which hands it to the receiver:
// every copy the display's XFIXES reports, a second one by the same client included (without
// XFIXES, only a new owner of the selection). Texts are UTF-8; one of more than MAX_TEXT_BYTES is not taken,
// and a client that offers its text in pieces (INCR) is not read.
//
// Threads: own may be called from any thread; the callback runs on the object's own X thread,
// which it starts in the constructor and joins in the destructor.
class XClipboard {
public:
    static constexpr std::size_t MAX_TEXT_BYTES = 1 << 20;

    // Opens its own connection to the X display named by DISPLAY; throws std::runtime_error when
    // it cannot.
    explicit XClipboard(std::function<void(const std::string&)> copiedOnDisplay);
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    // The display's clipboard holds text from now on (until another client copies).
    void own(const std::string& text);

private:
    void run();
    // Serves a client's request, or notes a copy made on the display (on the X thread).
    void handle(const _XEvent& event);
    // Answers one client's request for the text held.
    void serve(const _XEvent& request);
    // Asks the new owner for its text and hands it on; waits a short while at most.
    void readOffered();

    const std::function<void(const std::string&)> m_copied;
    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_clipboard = 0, m_utf8 = 0, m_targets = 0, m_textAtom = 0, m_property = 0;
    std::mutex m_mutex;
    std::string m_held;
    bool m_ownPending = false;
    unsigned long m_lastOwner = 0;
    bool m_fixes = false;
    // On the X thread: a copy was reported and its text is yet to be read.
    bool m_copyPending = false;
    int m_fixesEvents = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace WholeRoad
