#include "bench/glassToGlass/KeyToPhoton.h"

#include "bench/glassToGlass/KeyTyper.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// A channel moving by more than a lossy codec's grain, on more pixels than a stray block: a glyph
// and the cursor that moves past it change about a hundred.
constexpr int kChannelThreshold = 48;
constexpr int kLeastPixels = 6;
constexpr int64_t kQuietNs = 150'000'000;
constexpr int64_t kSettleBoundNs = 3'000'000'000;

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void pause(int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

bool unlikePixels(uint32_t p, uint32_t q)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) >
            kChannelThreshold) {
            return true;
        }
    }
    return false;
}

bool differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    return RegionProbe::changedPixels(a, b, kChannelThreshold) >= kLeastPixels;
}

} // namespace

std::unique_ptr<KeyToPhoton> KeyToPhoton::open(const std::string& senderDisplay, const std::string& viewerDisplay,
                                               std::string& error)
{
    auto sender = RegionProbe::open(senderDisplay, error);
    auto viewer = sender ? RegionProbe::open(viewerDisplay, error) : nullptr;
    auto typer = viewer ? KeyTyper::open(viewerDisplay, error) : nullptr;
    if (!typer) {
        return nullptr;
    }
    return std::unique_ptr<KeyToPhoton>(new KeyToPhoton(std::move(sender), std::move(viewer), std::move(typer)));
}

KeyToPhoton::KeyToPhoton(std::unique_ptr<RegionProbe> sender, std::unique_ptr<RegionProbe> viewer,
                         std::unique_ptr<KeyTyper> typer)
    : m_sender(std::move(sender)), m_viewer(std::move(viewer)), m_typer(std::move(typer))
{
}

KeyToPhoton::~KeyToPhoton() = default;

std::optional<RegionProbe::Rect> KeyToPhoton::senderWindow(const std::string& title)
{
    return m_sender->windowTitled(title);
}

bool KeyToPhoton::watch(const RegionProbe::Rect& line, int dx, int dy, int margin)
{
    return m_sender->watch(line) && m_viewer->watch({line.x + dx - margin, line.y + dy - margin,
                                                     line.width + 2 * margin, line.height + 2 * margin});
}

bool KeyToPhoton::showsSender(int boundMs)
{
    const int64_t bound = nowNs() + static_cast<int64_t>(boundMs) * 1'000'000;
    const RegionProbe::Rect line = m_sender->watched(), seen = m_viewer->watched();
    while (nowNs() < bound) {
        if (m_sender->grab(m_senderNow) && m_viewer->grab(m_viewerNow)) {
            for (int sy = 0; sy + line.height <= seen.height; ++sy) {
                for (int sx = 0; sx + line.width <= seen.width; ++sx) {
                    int unlike = 0;
                    for (int y = 0; y < line.height && unlike <= kLeastPixels; ++y) {
                        const uint32_t* a = &m_senderNow[static_cast<size_t>(y) * line.width];
                        const uint32_t* b = &m_viewerNow[static_cast<size_t>(y + sy) * seen.width + sx];
                        for (int x = 0; x < line.width; ++x) {
                            unlike += unlikePixels(a[x], b[x]) ? 1 : 0;
                        }
                    }
                    if (unlike <= kLeastPixels) {
                        return true;
                    }
                }
            }
        }
        pause(20000);
    }
    return false;
}

bool KeyToPhoton::settle()
{
    const int64_t bound = nowNs() + kSettleBoundNs;
    int64_t quietSince = nowNs();
    if (!m_viewer->grab(m_viewerBase)) {
        return false;
    }
    while (nowNs() < bound) {
        pause(2000);
        if (!m_viewer->grab(m_viewerNow)) {
            return false;
        }
        if (differ(m_viewerNow, m_viewerBase)) {
            m_viewerBase.swap(m_viewerNow);
            quietSince = nowNs();
        } else if (nowNs() - quietSince >= kQuietNs) {
            return true;
        }
    }
    return false;
}

bool KeyToPhoton::press(unsigned long keysym, int boundMs, const std::function<bool()>& alive, Press& timing,
                        Outcome& outcome)
{
    settle();
    if (!m_sender->grab(m_senderBase) || !m_viewer->grab(m_viewerBase)) {
        outcome.error = "the watched lines could not be read";
        return false;
    }
    const int64_t pressed = m_typer->tap(keysym);
    if (pressed < 0) {
        outcome.error = "the viewer's display has no key for the character";
        return false;
    }
    const int64_t bound = pressed + static_cast<int64_t>(boundMs) * 1'000'000;
    int64_t atSender = -1, atViewer = -1;
    while (atViewer < 0 && nowNs() < bound) {
        // The viewer first: a change it shows is then on the sender's screen too when the sender is
        // read, so the character is never taken for noise (the viewer may be the sender's display).
        const bool viewerChanged = m_viewer->grab(m_viewerNow) && differ(m_viewerNow, m_viewerBase);
        const int64_t seen = nowNs();
        if (atSender < 0 && m_sender->grab(m_senderNow) && differ(m_senderNow, m_senderBase)) {
            atSender = nowNs();
        }
        if (viewerChanged && atSender >= 0) {
            atViewer = std::max(seen, atSender);
        } else if (viewerChanged) {
            ++outcome.noise;
            m_viewerBase.swap(m_viewerNow);
        }
        pause(250);
    }
    if (atViewer < 0) {
        const std::string which = keysym == XK_BackSpace ? "BackSpace" : "a character's key";
        outcome.error = !alive()       ? "the sender or the viewer ended"
                        : atSender < 0 ? which + " never reached the sender's terminal (no input delivered) within " +
                                             std::to_string(boundMs) + " ms"
                                       : "the sender's terminal showed " + which + " but the viewer did not within " +
                                             std::to_string(boundMs) + " ms";
        return false;
    }
    timing.inputMs = (atSender - pressed) / 1e6;
    timing.photonMs = (atViewer - pressed) / 1e6;
    timing.pressedNs = pressed;
    timing.atSenderNs = atSender;
    timing.atViewerNs = atViewer;
    return true;
}

KeyToPhoton::Outcome KeyToPhoton::run(int count, int boundMs, const std::function<bool()>& alive)
{
    Outcome outcome;
    for (int i = 0; i < count; ++i) {
        Press character, erase;
        if (!press(XK_x, boundMs, alive, character, outcome) || !press(XK_BackSpace, boundMs, alive, erase, outcome)) {
            outcome.error = "press " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + outcome.error;
            return outcome;
        }
        outcome.presses.push_back(character);
    }
    return outcome;
}
