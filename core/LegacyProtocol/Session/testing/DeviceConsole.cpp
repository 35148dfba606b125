/*
 * Turns what a simulator's peers have recorded into printed lines, and turns command lines into
 * clipboard offers and tones. A watcher thread polls about every 20 ms, takes a snapshot of each
 * record and prints the entries past a stored count. Those counts and the selected clipboard
 * formats are touched by the watcher alone, so they need no lock; the mutex guards just the stop
 * flag. Commands run on the caller's thread and look their device up afresh, so the print function
 * can be called from two threads at once and must cope with that.
 */
#include "core/LegacyProtocol/Session/testing/DeviceConsole.h"

#include "core/LegacyProtocol/Session/testing/AudioPeers.h"
#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace SenderSimulator {
namespace {

// Second half of the key into m_printed, so that one peer can have several counters: a clipboard
// peer uses Paired, Announcements and Contents. The two display records are keyed by the
// SenderMain's address instead of a peer's.
enum class ConsoleRecord { Paired, Input, Announcements, Contents, DisplaySizes, DisplayLayouts };

constexpr int ToneRate = 44100;
constexpr int ToneChannels = 2;
// 44100 / 25 is exactly 1764 frames, so whole blocks keep step with the 40 ms sleeps in playTone
// without a rounding drift.
constexpr int BlockFrames = ToneRate / 25; // 40 ms

// Searches from the back, so of several devices of one kind the last in the list wins; null when
// there is none, which callers must check.
template <typename Device> Device* lastOf(const std::vector<Peer*>& peers)
{
    for (auto it = peers.rbegin(); it != peers.rend(); ++it) {
        if (auto* device = dynamic_cast<Device*>(*it)) {
            return device;
        }
    }
    return nullptr;
}

// Keeps a record on one printed line. The backslash is doubled too, so that a typed backslash
// followed by "n" stays distinct from a real line break.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Expects a code point of at most 0x10ffff and does not check for surrogates; utf16ToUtf8 has
// replaced those before calling. Example: 0x20ac takes the three-byte branch and gives e2 82 ac.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Writes the low byte of each unit first. Example: 0x1f600 less 0x10000 is 0xf600, whose upper ten
// bits give d83d and lower ten de00, so the bytes are 3d d8 00 de.
void appendUtf16(std::string& out, std::uint32_t code)
{
    auto unit = [&out](std::uint32_t u) {
        out += static_cast<char>(u & 0xff);
        out += static_cast<char>(u >> 8);
    };
    if (code >= 0x10000) {
        code -= 0x10000;
        unit(0xd800 | (code >> 10));
        unit(0xdc00 | (code & 0x3ff));
    } else {
        unit(code);
    }
}

} // namespace

// The thread starts inside the initializer list and uses the mutex, the flag and the maps at once.
// This works because m_watcher is declared last in the class; a member declared after it would not
// be constructed yet when the thread runs.
DeviceConsole::DeviceConsole(Simulator& simulator, std::function<void(const std::string&)> print)
    : m_simulator(simulator), m_print(std::move(print)), m_watcher([this] { watch(); })
{
}

DeviceConsole::~DeviceConsole()
{
    {
        // Setting the flag under the mutex keeps the watcher from missing the notification between
        // testing m_stop and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopping.notify_all();
    // A pass under way is finished first, so the simulator and whatever the print function uses
    // must live until this returns.
    m_watcher.join();
}

void DeviceConsole::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // The pass runs unlocked, so that slow printing does not keep the destructor from setting
        // the flag.
        lock.unlock();
        try {
            // An exception leaving the thread's function would end the whole process. It is
            // printed instead and the next pass tries again; an entry whose printing or handling
            // threw is not yet counted, so it is taken up again.
            watchOnce();
        } catch (const std::exception& ex) {
            m_print(std::string("error watch: ") + ex.what());
        }
        lock.lock();
        m_stopping.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; });
    }
}

void DeviceConsole::watchOnce()
{
    watchDisplayRequests();
    for (Peer* peer : m_simulator.devicePeers()) {
        // Nothing is lost by skipping an unpaired peer: its counters stay at zero, and its earlier
        // records are printed once a pairing exists.
        if (peer->pairings().empty()) {
            continue;
        }
        // A key seen for the first time starts at 0. References into a std::map stay valid when
        // other keys are inserted, so the counter can be advanced in place.
        std::size_t& paired = m_printed[{peer, static_cast<int>(ConsoleRecord::Paired)}];
        if (paired == 0) {
            paired = 1;
            m_print(std::string("device ") + (dynamic_cast<KeyboardMousePeer*>(peer) ? "keyboard-mouse"
                                              : dynamic_cast<ClipboardPeer*>(peer)   ? "clipboard"
                                              : dynamic_cast<AudioPeer*>(peer)       ? "audio"
                                              : dynamic_cast<MicPeer*>(peer)         ? "microphone"
                                              : dynamic_cast<PenPeer*>(peer)         ? "pen"
                                                                                     : "other"));
        }
        if (auto* keyboard = dynamic_cast<KeyboardMousePeer*>(peer)) {
            // A copy, so printing does not hold up the threads that record. Calls arriving
            // meanwhile wait for the next pass. The counter is an index into the record, so it
            // relies on the record not being cleared while the console watches.
            const std::vector<InputCall> calls = keyboard->input().calls();
            std::size_t& printed = m_printed[{peer, static_cast<int>(ConsoleRecord::Input)}];
            for (; printed < calls.size(); ++printed) {
                m_print("input " + calls[printed].text);
            }
        } else if (auto* clipboard = dynamic_cast<ClipboardPeer*>(peer)) {
            const auto announcements = clipboard->announcements();
            std::size_t& announced = m_printed[{peer, static_cast<int>(ConsoleRecord::Announcements)}];
            for (; announced < announcements.size(); ++announced) {
                const std::vector<std::string>& types = announcements[announced];
                std::string list;
                for (const std::string& type : types) {
                    list += (list.empty() ? "" : ",") + type;
                }
                m_print("clipboard-types " + list);
                // "13" wins when both formats are offered. An announcement with neither is
                // printed, but selects nothing and leaves the earlier selection standing.
                const bool unicode = std::find(types.begin(), types.end(), "13") != types.end();
                if (unicode || std::find(types.begin(), types.end(), "1") != types.end()) {
                    m_selected[peer] = unicode ? "13" : "1";
                    clipboard->select(m_selected[peer]);
                }
            }
            const auto contents = clipboard->contents();
            std::size_t& received = m_printed[{peer, static_cast<int>(ConsoleRecord::Contents)}];
            for (; received < contents.size(); ++received) {
                std::vector<unsigned char> bytes = contents[received];
                // The receiver's content comes in the format this side selected last.
                const bool unicode = m_selected[peer] == "13";
                std::string text =
                    unicode ? utf16ToUtf8(bytes.data(), bytes.size()) : std::string(bytes.begin(), bytes.end());
                // Done after the conversion, because UTF-16 bytes hold zeros that belong to
                // characters: 41 00 00 00 becomes "A" and one NUL, and only that NUL is cut.
                while (!text.empty() && text.back() == '\0') {
                    text.pop_back();
                }
                m_print("clipboard-text " + escaped(text));
            }
        }
    }
}

void DeviceConsole::watchDisplayRequests()
{
    SenderMain& main = m_simulator.senderMain();
    // One snapshot serves both loops. New sizes are printed before new layouts, so the output does
    // not tell which of the two kinds was asked for first.
    const SenderMain::DisplayRequests requests = main.displayRequests();
    std::size_t& sizes = m_printed[{&main, static_cast<int>(ConsoleRecord::DisplaySizes)}];
    for (; sizes < requests.sizes.size(); ++sizes) {
        const auto& size = requests.sizes[sizes];
        m_print("display-size " + std::to_string(size.first) + "x" + std::to_string(size.second));
    }
    std::size_t& layouts = m_printed[{&main, static_cast<int>(ConsoleRecord::DisplayLayouts)}];
    for (; layouts < requests.layouts.size(); ++layouts) {
        std::string list;
        for (const auto& display : requests.layouts[layouts]) {
            // Two displays side by side come out as "0,0,1920x1080;1920,0,1280x1024".
            list += (list.empty() ? "" : ";") + std::to_string(display.x) + "," + std::to_string(display.y) + "," +
                    std::to_string(display.width) + "x" + std::to_string(display.height);
        }
        m_print("display-layout " + list);
    }
}

bool DeviceConsole::command(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    try {
        if (name == "clipboard") {
            // Cut from the raw line rather than read as words, so that spaces in the text survive;
            // just the one separator is dropped. "clipboard hi" has 12 characters and yields "hi"
            // from index 10, while a bare "clipboard" offers empty text.
            offerClipboard(line.size() > name.size() + 1 ? line.substr(name.size() + 1) : std::string());
            m_print("clipboard-offered");
            return true;
        }
        if (name == "tone") {
            double hertz = 0;
            int milliseconds = 0;
            // The frequency must stay under half the sample rate, as a sampled sine cannot
            // represent anything higher. Missing or non-numeric words fail the extraction and end
            // in the same error.
            if (!(words >> hertz >> milliseconds) || hertz <= 0 || hertz >= ToneRate / 2 || milliseconds <= 0 ||
                milliseconds > 60000) {
                throw std::invalid_argument("tone takes a frequency under 22050 Hz and 1 to 60000 ms");
            }
            // Blocks the caller for the whole tone and its silence, so the answer below comes
            // after the last block was handed over.
            playTone(hertz, milliseconds);
            m_print("tone-played");
            return true;
        }
    } catch (const std::exception& ex) {
        // Returns true although the command failed: the line was recognised, and false is kept for
        // lines that belong to someone else.
        m_print("error " + name + ": " + ex.what());
        return true;
    }
    return false;
}

void DeviceConsole::offerClipboard(const std::string& text)
{
    ClipboardPeer* clipboard = lastOf<ClipboardPeer>(m_simulator.devicePeers());
    if (clipboard == nullptr) {
        throw std::runtime_error("the receiver made no clipboard device");
    }
    // The two zero bytes form one UTF-16 terminator, so "A" goes out as 41 00 00 00. They are
    // built by count because a literal would end at its first zero.
    const std::string wire = utf8ToUtf16(text) + std::string(2, '\0');
    // The content is set before the announcement, so that a receiver that selects the format at
    // once finds the new text.
    clipboard->setContent("13", std::vector<unsigned char>(wire.begin(), wire.end()));
    clipboard->announce({"13"});
}

void DeviceConsole::playTone(double hertz, int milliseconds)
{
    AudioPeer* audio = lastOf<AudioPeer>(m_simulator.devicePeers());
    if (audio == nullptr) {
        throw std::runtime_error("the receiver made no audio device");
    }
    const auto player = audio->receiver();
    player->openStream(ToneChannels, 16, ToneRate);
    player->startStream();
    // 500 ms make 22050 frames; the silence is 17640 frames, exactly ten blocks.
    const long toneFrames = static_cast<long>(milliseconds) * ToneRate / 1000;
    const long silenceFrames = 400L * ToneRate / 1000;
    auto next = std::chrono::steady_clock::now();
    // Steps in whole blocks, so the last one may run past the end and is filled with silence:
    // 22050 + 17640 frames take 23 blocks, not 22.5.
    for (long first = 0; first < toneFrames + silenceFrames; first += BlockFrames) {
        OrvAudio::AudioByteSeq block(static_cast<std::size_t>(BlockFrames) * ToneChannels * 2);
        for (long i = 0; i < BlockFrames; ++i) {
            // Counted from the start of the tone, not of the block, so the sine's phase runs on
            // across block borders without a click.
            const long frame = first + i;
            const double value =
                frame < toneFrames ? 12000.0 * std::sin(2 * M_PI * hertz * static_cast<double>(frame) / ToneRate) : 0;
            // Passing through the signed type keeps the two's complement bits of negative samples:
            // -2 becomes 0xfffe and is stored as fe ff. The peak of 12000 fits 16 bits.
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
            for (int c = 0; c < ToneChannels; ++c) {
                // Channels are interleaved, two bytes per sample: frame 1, channel 1 starts at
                // byte (1 * 2 + 1) * 2 = 6.
                const std::size_t at = (static_cast<std::size_t>(i) * ToneChannels + c) * 2;
                block[at] = static_cast<unsigned char>(sample & 0xff);
                block[at + 1] = static_cast<unsigned char>(sample >> 8);
            }
        }
        player->appendToStream(block);
        // As a sender's capture produces them: a block each 40 ms.
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    player->closeStream();
}

std::string DeviceConsole::utf16ToUtf8(const unsigned char* bytes, std::size_t size)
{
    std::string out;
    // An odd byte at the end is ignored, as no full unit can be read from it.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint32_t unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0xd800 && unit < 0xdc00 && i + 3 < size) {
            const std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            // A high surrogate without a low one behind it becomes U+FFFD alone, and the following
            // unit is decoded in its own right. For a pair, d83d de00 gives 0x10000 + 0xf400 +
            // 0x200 = 0x1f600, and both units are skipped.
            if (low >= 0xdc00 && low < 0xe000) {
                appendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
    }
    return out;
}

std::string DeviceConsole::utf8ToUtf16(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's upper bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a continuation byte.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xe  ? 3
                           : (lead >> 3) == 0x1e ? 4
                                                 : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        // Checked before the loop reads on, so a sequence cut off by the end of the text is not
        // read past it.
        bool good = length != 0 && i + length <= text.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        if (!good || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) {
            appendUtf16(out, 0xfffd);
            // Moves on by one byte only, so a valid character after a broken sequence is not
            // swallowed: e2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        appendUtf16(out, code);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace SenderSimulator
