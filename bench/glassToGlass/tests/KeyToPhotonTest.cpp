// Key to photon on one real X display (the test's Xvfb) that is both the sender's and the viewer's:
// keys pressed through XTest reach a real xterm, and each press is timed to its echo; a terminal
// that does not echo, or a viewer's place that never shows the echo, makes the run fail with the
// reason instead of giving times.
#include "bench/glassToGlass/KeyToPhoton.h"
#include "bench/glassToGlass/ChildProcess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Case {
    const char* name;
    const char* command; // what the terminal runs
    int viewerShift;     // where the "viewer" looks, from the terminal's line (blank desktop when far)
    int presses;
    const char* error; // the failure's words, or null when every press comes back
};

const Case kCases[] = {
    {"EchoingTerminal", "cat", 0, 3, nullptr},
    {"TerminalWithoutEcho", "stty -echo; exec cat", 0, 1, "never reached the sender's terminal"},
    {"ViewerNeverShowsIt", "cat", 600, 1, "the sender's terminal showed a character's key but the viewer did not"},
};

class KeyToPhotonTest : public ::testing::TestWithParam<Case> {};

std::string display()
{
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

// Puts the pointer inside the terminal: without a window manager the keyboard follows it.
void pointAt(const RegionProbe::Rect& window)
{
    Display* x = XOpenDisplay(display().c_str());
    ASSERT_NE(x, nullptr);
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, window.x + window.width / 2, window.y + window.height / 2);
    XSync(x, False);
    XCloseDisplay(x);
}

TEST_P(KeyToPhotonTest, TimesEachPressOrSaysWhereItStopped)
{
    const Case& c = GetParam();
    ASSERT_FALSE(display().empty()) << "the test runs under an X server of its own";
    std::string error;
    auto keys = KeyToPhoton::open(display(), display(), error);
    ASSERT_NE(keys, nullptr) << error;
    const std::string title = std::string("key-to-photon-") + c.name;
    ChildProcess terminal({"xterm", "-T", title, "-geometry", "40x2+100+100", "-bg", "white", "-fg", "black", "+sb",
                           "-e", "sh", "-c", c.command},
                          {}, ::testing::TempDir() + "/" + title + ".log");
    std::optional<RegionProbe::Rect> window;
    for (int wait = 0; wait < 400 && terminal.running() && !(window = keys->senderWindow(title)); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(window) << "xterm did not show (installed by scripts/setup.sh)";
    pointAt(*window);
    const RegionProbe::Rect line{window->x, window->y, window->width, 19};
    ASSERT_TRUE(keys->watch(line, 0, c.viewerShift, 4));
    if (c.viewerShift == 0) {
        EXPECT_TRUE(keys->showsSender(10000));
    }

    const KeyToPhoton::Outcome outcome = keys->run(c.presses, 1500, [&] { return terminal.running(); });

    if (!c.error) {
        ASSERT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.presses.size(), static_cast<size_t>(c.presses));
        for (const KeyToPhoton::Press& press : outcome.presses) {
            EXPECT_GE(press.inputMs, 0);
            EXPECT_GE(press.photonMs, press.inputMs);
        }
    } else {
        EXPECT_TRUE(outcome.presses.empty());
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyToPhotonTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
