#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// The sender's keyboard-and-mouse, clipboard and audio devices of a simulator, and its display
// requests, driven and watched through lines of text, for a test that runs the simulator as a
// process of its own (a shell script against the real program). What the receiver sends is
// printed, one line each:
//   device <kind>                    the receiver paired with a new device: "keyboard-mouse",
//                                    "clipboard", "audio", "microphone", "pen" or "other";
//   input <operation>(<arguments>)   a keyboard-and-mouse call, as KeyboardMousePeer records it,
//                                    e.g. "input handleDirectKeyInput(0,2,27,false)";
//   clipboard-types <t>,<t>...       the receiver announced its clipboard's formats; the sender
//                                    selects "13" (UTF-16 text) when offered, else "1", as a
//                                    sender whose own clipboard follows the receiver's;
//   clipboard-text <text>            the selected content arrived, as UTF-8 with its trailing NULs
//                                    left out and "\" "\r" "\n" written as \\ \r \n;
//   display-size <W>x<H>             the receiver asked the display service for a desktop of that
//                                    size (setDisplayProperties);
//   display-layout <X>,<Y>,<W>x<H>;...  the receiver asked for that layout of displays, in its
//                                    order (setDisplays).
// Commands (one a line):
//   clipboard <text>                 the sender's clipboard holds the text (the rest of the line,
//                                    UTF-8): announced to the receiver as "13", which it selects
//                                    and is then pushed; answers "clipboard-offered";
//   tone <hertz> <milliseconds>      plays a sine tone of that frequency, 44100 Hz stereo 16-bit,
//                                    in real-time blocks of 40 ms towards the receiver's player,
//                                    then 400 ms of silence, and closes the stream; answers
//                                    "tone-played".
// A command that cannot be done answers "error <command>: <reason>". Devices are those the
// receiver made last. The watch runs on a thread of its own until the console goes.
namespace SenderSimulator {

class Simulator;

class DeviceConsole {
public:
    DeviceConsole(Simulator& simulator, std::function<void(const std::string&)> print);
    ~DeviceConsole();
    DeviceConsole(const DeviceConsole&) = delete;
    DeviceConsole& operator=(const DeviceConsole&) = delete;

    // False when the line is no command of the console (it is then left alone).
    bool command(const std::string& line);

    // The sender's clipboard holds the text (UTF-8), as the command "clipboard" says; throws
    // std::runtime_error when the receiver has made no clipboard device.
    void offerClipboard(const std::string& text);

    // UTF-8 and UTF-16 (little-endian bytes) of each other; a malformed sequence becomes U+FFFD.
    static std::string utf16ToUtf8(const unsigned char* bytes, std::size_t size);
    static std::string utf8ToUtf16(const std::string& text);

private:
    void watch();
    void watchOnce();
    void watchDisplayRequests();
    void playTone(double hertz, int milliseconds);

    Simulator& m_simulator;
    const std::function<void(const std::string&)> m_print;
    // How much of each device's records (by device and record) has been printed.
    std::map<std::pair<const void*, int>, std::size_t> m_printed;
    // The clipboard format this side last selected of each clipboard device.
    std::map<const void*, std::string> m_selected;
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace SenderSimulator
