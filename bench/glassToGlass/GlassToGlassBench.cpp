// Glass to glass: the time from a change on the sender's display to that change on the viewer's
// display (p50, p95, p99), and the frames per second that reach it, for the telvane program against
// the system's own sender and for the VNC pair x11vnc + TigerVNC's vncviewer on the same displays,
// measured by the same harness.
//
// Both displays are Xvfb servers of this run, so one clock serves both ends: a test client
// (SenderScene) draws a scrolling text desktop or a full-screen moving picture at 1920x1080 with a
// frame counter over it and keeps the time each counter was drawn; a probe (ViewerProbe) polls the
// viewer's display every millisecond and reads the counter from the viewer's window. A counter's
// latency is from its drawing to its first reading; frames that never reach the viewer count
// nowhere (a viewer shows fewer frames). CPU per delivered frame is each side's process CPU time
// over the window (/proc/<pid>/stat) over the frames the viewer showed.
//
// Links: loopback, and the emulated WAN link of bench/common (100 Mbit/s, 20 ms each way, a
// bandwidth-delay product of queue) between two network namespaces, the sender in the far one.
// The telvane rows run over TLS and over "vessassl". Started as root, the program runs itself
// inside the namespaces; without them only the loopback rows run.
//
// Key to photon (the "key" rows): on a still desktop, a key pressed in the viewer's window reaches
// an xterm on the sender's display, which echoes it; the row times the press to the character on
// the sender's screen (input) and in the viewer's window (KeyToPhoton).
//
// Each row says what ran (the video generation and codec of telvane's log and the transport of the
// sender host's; the VNC viewer's encoding and security type) and what each side paid: CPU of the
// sender's and the viewer's processes and of each side's X server (the VNC viewer draws with X
// images, so part of its drawing is the viewer's X server's; telvane draws with OpenGL through
// Mesa's software rasteriser in its own process). A row whose sender or viewer delivered nothing,
// or which ran another transport than its name says, fails: no figures, no ratio, and the program
// exits with 1.
//
// Stages (the telvane rows): both telvane processes append their stage trace to a file of the row
// (TELVANE_STAGE_TRACE, off in normal use), and a line under each row gives each span's p50 over the
// row's frames or presses (StageTimeline): the change drawn until its capture starts, the capture,
// the wait for a request and the pipeline's thread, the differencer and encoder until the update is
// sent, the wire until the decoder starts, the decode, until the paint starts, the paint with
// its upload and drawing, its swap, and the swap until the probe read it.
//
// Usage: GlassToGlassBench [--seconds N] [--filter TEXT] [--artefacts DIR] [--keys N]
//                          [--busy-threads N]
// --busy-threads N runs every row beside N threads of the benchmark that spin (a machine that is
// not idle); the rows' names then end in /busyN.
#include "bench/common/LossNamespace.h"
#include "bench/common/WanLink.h"
#include "bench/glassToGlass/BusyThreads.h"
#include "bench/glassToGlass/ChildProcess.h"
#include "bench/glassToGlass/KeyToPhoton.h"
#include "bench/glassToGlass/ScratchFolder.h"
#include "bench/glassToGlass/SenderScene.h"
#include "bench/glassToGlass/StageTimeline.h"
#include "bench/glassToGlass/ViewerProbe.h"

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kProgram = "GlassToGlassBench";
constexpr double kSenderFps = 60;
constexpr const char* kFarHost = "10.231.0.2";
// The sender's terminal of the key rows, at a place no viewer's window decoration covers.
constexpr const char* kTerminalTitle = "glass-keys";
constexpr int kKeyBoundMs = 5000;
constexpr int64_t kStallNs = 5'000'000'000;

using Environment = std::vector<std::pair<std::string, std::string>>;

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string lastLines(const std::string& path, size_t count = 4)
{
    std::istringstream text(readFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    std::string out;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        out += (out.empty() ? "" : " | ") + lines[i];
    }
    return out;
}

std::string machineLoad()
{
    std::string load = readFile("/proc/loadavg");
    load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
    return "load " + load + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores";
}

// A free port on this namespace's loopback (a race with other programs is harmless: the start fails).
uint16_t freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// An Xvfb of its own on a display number nobody holds; null when none came up.
struct XServer {
    std::unique_ptr<ChildProcess> process;
    std::string display;
};

std::optional<XServer> startXvfb(const std::string& screen, const std::string& scratch, const char* role)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 140 + static_cast<int>((getpid() + attempt * 7) % 300);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) {
            continue;
        }
        XServer server;
        server.display = ":" + std::to_string(number);
        server.process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", server.display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            Environment{}, scratch + "/xvfb-" + role + ".log");
        for (int wait = 0; wait < 200 && server.process->running(); ++wait) {
            if (Display* d = XOpenDisplay(server.display.c_str())) {
                XCloseDisplay(d);
                return server;
            }
            sleepMs(50);
        }
    }
    return std::nullopt;
}

struct Result {
    std::string name;
    std::string error;    // failed, and why
    bool skipped = false; // not run on this machine (no WAN link): no failure
    bool keys = false;    // a key-to-photon row: frames are key presses, no frame rate
    std::string ran;      // the generation, codec and transport that ran
    int frames = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double p99Ms = 0;
    double fps = 0;
    double inputP50Ms = -1; // key rows: the press to the sender's screen
    double senderCpuMsPerFrame = -1;
    double viewerCpuMsPerFrame = -1;
    // CPU seconds over wall seconds: the sender's and viewer's processes and their X servers.
    double senderCores = -1;
    double senderXCores = -1;
    double viewerCores = -1;
    double viewerXCores = -1;
    StageTimeline::Summary stages; // none when its peer keeps no stage trace
};

Result failed(const std::string& name, const std::string& error)
{
    Result r;
    r.name = name;
    r.error = error;
    return r;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(std::ceil(p * values.size())) - 1);
    return values[index];
}

// One peer (a sender and its viewer) for the time of some measurements.
struct Peer {
    std::unique_ptr<ChildProcess> sender;
    std::unique_ptr<ChildProcess> viewer;
    std::string error;
    // The title of the viewer's window showing the desktop (xdotool's pattern), when another window
    // of the viewer may cover it: it is then raised to the screen's top left.
    std::string window;
    // Where its sides tell what went wrong.
    std::vector<std::string> logs;
    // What ran, read from its sides' logs; mismatch is set when that is not what the row asks for.
    std::function<std::string(std::string& mismatch)> ran;
    // The stage trace its sides append to; empty when they keep none.
    std::string stageTrace;
};

// Starts the peer's stage trace afresh, so that a row reads only its own records.
void restartStages(const Peer& peer)
{
    if (!peer.stageTrace.empty()) {
        truncate(peer.stageTrace.c_str(), 0);
    }
}

StageTimeline::Summary stagesOf(const Peer& peer, const std::vector<StageTimeline::Event>& events)
{
    if (peer.stageTrace.empty()) {
        return {};
    }
    return StageTimeline(StageTimeline::read(peer.stageTrace)).summarise(events);
}

struct Context {
    std::string scratch;
    std::string artefacts;
    std::string senderDisplay;
    std::string viewerDisplay;
    WanLink* link = nullptr; // null on loopback
    SenderScene* scene = nullptr;
    ViewerProbe* probe = nullptr;
    KeyToPhoton* keys = nullptr;
    ChildProcess* senderX = nullptr;
    ChildProcess* viewerX = nullptr;
    double seconds = 10;
    double warmupSeconds = 3;
    int presses = 30;
};

// The CPU seconds of both sides' processes and X servers at one time, for what each side paid.
struct CpuMark {
    int64_t at = 0;
    double sender = -1, senderX = -1, viewer = -1, viewerX = -1;

    static CpuMark take(const Context& c, Peer& peer)
    {
        return CpuMark{nowNs(), peer.sender->cpuSeconds(), c.senderX->cpuSeconds(), peer.viewer->cpuSeconds(),
                       c.viewerX->cpuSeconds()};
    }
};

// Fills the CPU figures of r from two marks; frames are what the viewer showed.
void chargeCpu(Result& r, const CpuMark& before, const CpuMark& after)
{
    const double wall = (after.at - before.at) / 1e9;
    auto cores = [wall](double a, double b) { return a >= 0 && b >= 0 && wall > 0 ? (b - a) / wall : -1; };
    r.senderCores = cores(before.sender, after.sender);
    r.senderXCores = cores(before.senderX, after.senderX);
    r.viewerCores = cores(before.viewer, after.viewer);
    r.viewerXCores = cores(before.viewerX, after.viewerX);
    if (!r.keys && r.frames > 0) {
        if (before.sender >= 0 && after.sender >= 0) {
            r.senderCpuMsPerFrame = (after.sender - before.sender) * 1e3 / r.frames;
        }
        if (before.viewer >= 0 && after.viewer >= 0) {
            r.viewerCpuMsPerFrame = (after.viewer - before.viewer) * 1e3 / r.frames;
        }
    }
}

// Starts a process in the far namespace on the WAN link, here on loopback.
std::unique_ptr<ChildProcess> startSide(const Context& c, bool far, std::vector<std::string> arguments,
                                        const Environment& environment, const std::string& log, bool holdInput = false)
{
    if (far && c.link) {
        return c.link->inPeer(
            [&] { return std::make_unique<ChildProcess>(std::move(arguments), environment, log, holdInput); });
    }
    return std::make_unique<ChildProcess>(std::move(arguments), environment, log, holdInput);
}

// The viewer's screen as a PNG artefact named after the row.
void keepScreenshot(const Context& c, std::string name, const char* suffix)
{
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string raw = c.scratch + "/" + name + ".ppm";
    if (c.probe->screenshot(raw)) {
        LossNamespace::runProgram(
            {"ffmpeg", "-loglevel", "error", "-y", "-i", raw, c.artefacts + "/" + name + suffix + ".png"}, true);
        unlink(raw.c_str());
    }
}

// Waits until the viewer's window shows the sender's counter (it then shows the desktop); false
// with r's error, the logs' last lines and a screenshot when it never did.
bool showsCounter(const Context& c, const std::string& name, Peer& peer, Result& r)
{
    // The viewer's window shows the counter once it shows the desktop.
    const int64_t found = nowNs() + 90'000'000'000;
    bool located = false;
    for (int attempt = 0; !located && nowNs() < found && peer.sender->running() && peer.viewer->running(); ++attempt) {
        located = c.probe->locate();
        if (!located) {
            if (!peer.window.empty() && attempt % 8 == 0) {
                LossNamespace::runProgram({"xdotool", "search", "--onlyvisible", "--name", peer.window, "windowraise",
                                           "windowmove", "0", "0"},
                                          true);
            }
            sleepMs(250);
        }
    }
    if (!located) {
        r.error = !peer.sender->running()   ? "the sender ended"
                  : !peer.viewer->running() ? "the viewer ended"
                                            : "the viewer never showed the sender's counter within 90 s";
        for (const std::string& log : peer.logs) {
            const std::string tail = lastLines(log, 2);
            if (!tail.empty()) {
                r.error += "; " + log.substr(log.rfind('/') + 1) + ": " + tail;
            }
        }
        keepScreenshot(c, name, "-nocounter");
        return false;
    }
    return true;
}

Result measure(const Context& c, const std::string& name, Peer& peer)
{
    Result r;
    r.name = name;
    if (!showsCounter(c, name, peer, r)) {
        return r;
    }
    std::vector<double> latencies;
    int64_t lastSeen = -1;
    int64_t lastChange = nowNs();
    const int64_t warmupEnd = nowNs() + static_cast<int64_t>(c.warmupSeconds * 1e9);
    int64_t windowStart = -1;
    const int64_t end = warmupEnd + static_cast<int64_t>(c.seconds * 1e9);
    CpuMark before;
    int64_t drawnFirst = -1;
    int missing = 0;
    std::vector<StageTimeline::Event> events;
    while (nowNs() < end) {
        if (windowStart < 0 && nowNs() >= warmupEnd) {
            windowStart = nowNs();
            before = CpuMark::take(c, peer);
            drawnFirst = c.scene->lastCounter();
            restartStages(peer);
        }
        const std::optional<uint32_t> value = c.probe->read();
        const int64_t seen = nowNs();
        if (value && static_cast<int64_t>(*value) > lastSeen) {
            const int64_t drawn = c.scene->drawnAt(*value);
            if (drawn >= 0) {
                lastSeen = *value;
                lastChange = seen;
                if (windowStart >= 0) {
                    latencies.push_back((seen - drawn) / 1e6);
                    events.push_back({drawn, drawn, seen});
                }
            }
        }
        if (!value && ++missing % 2000 == 0) {
            c.probe->locate(); // the window moved, or a picture is half drawn
        }
        // The scene changes every frame: a viewer whose picture stands still for seconds is not
        // delivering, and its few frames would give a latency that means nothing.
        if (seen - lastChange > kStallNs) {
            r.error = "the viewer's picture stopped changing for " + std::to_string(kStallNs / 1'000'000'000) +
                      " s (the sender or the viewer stopped delivering)";
            keepScreenshot(c, name, "-stalled");
            return r;
        }
        sleepMs(1);
    }
    const CpuMark after = CpuMark::take(c, peer);
    r.seconds = (nowNs() - windowStart) / 1e9;
    r.frames = static_cast<int>(latencies.size());
    r.fps = r.frames / r.seconds;
    r.p50Ms = percentile(latencies, 0.50);
    r.p95Ms = percentile(latencies, 0.95);
    r.p99Ms = percentile(latencies, 0.99);
    chargeCpu(r, before, after);
    r.stages = stagesOf(peer, events);
    keepScreenshot(c, name, "");
    // A row of no frames has no latency to compare: the sender or the viewer delivered nothing.
    if (c.scene->lastCounter() <= drawnFirst) {
        r.error = "the sender's scene drew no frame in the measured window";
    } else if (r.frames == 0) {
        r.error = "the viewer showed no new frame in the measured " + std::to_string(static_cast<int>(r.seconds)) +
                  " s (the sender or the viewer delivered nothing)";
    }
    return r;
}

// Raises and activates the viewer's window (its keys go there); false when there is none.
bool activateViewer(const Peer& peer)
{
    return !peer.window.empty() &&
           LossNamespace::runProgram(
               {"xdotool", "search", "--onlyvisible", "--name", peer.window, "windowactivate", "--sync"}, true);
}

Result measureKeys(const Context& c, const std::string& name, Peer& peer)
{
    Result r;
    r.name = name;
    r.keys = true;
    if (!showsCounter(c, name, peer, r)) {
        return r;
    }
    const std::optional<FrameCounterCode::Place> counter = c.probe->place();
    // A terminal that only echoes (the pty's line discipline, under cat): nothing else moves.
    ChildProcess terminal({"xterm", "-T", kTerminalTitle, "-geometry", "40x2+600+300", "-bg", "white", "-fg", "black",
                           "+sb", "-e", "cat"},
                          {{"DISPLAY", c.senderDisplay}}, c.scratch + "/xterm.log");
    std::optional<RegionProbe::Rect> window;
    for (int wait = 0; wait < 200 && terminal.running() && !(window = c.keys->senderWindow(kTerminalTitle)); ++wait) {
        sleepMs(50);
    }
    if (!window || !counter) {
        r.error = !window ? "the sender's terminal did not show: " + lastLines(c.scratch + "/xterm.log")
                          : "the viewer's counter moved away";
        return r;
    }
    // The sender's display has no window manager: the terminal takes the keys by being given the focus.
    if (!LossNamespace::runProgram({"env", "DISPLAY=" + c.senderDisplay, "xdotool", "search", "--onlyvisible", "--name",
                                    std::string("^") + kTerminalTitle + "$", "windowfocus", "--sync"},
                                   true)) {
        r.error = "the sender's terminal could not be given the keyboard focus";
        return r;
    }
    if (!activateViewer(peer)) {
        r.error = "the viewer's window could not be activated";
        return r;
    }
    // Its first line of text (xterm's inner border of 2 pixels above it), where each character lands.
    const RegionProbe::Rect line{window->x, window->y, window->width, std::min(window->height, 19)};
    if (!c.keys->watch(line, counter->x - SenderScene::kCounterX, counter->y - SenderScene::kCounterY, 4)) {
        r.error = "the terminal's line is not on the viewer's screen";
        return r;
    }
    if (!c.keys->showsSender(30000)) {
        r.error = "the viewer never showed the sender's terminal";
        keepScreenshot(c, name, "-noterminal");
        return r;
    }
    const CpuMark before = CpuMark::take(c, peer);
    restartStages(peer);
    const KeyToPhoton::Outcome outcome =
        c.keys->run(c.presses, kKeyBoundMs, [&] { return peer.sender->running() && peer.viewer->running(); });
    const CpuMark after = CpuMark::take(c, peer);
    keepScreenshot(c, name, "");
    if (!outcome.error.empty()) {
        r.error = outcome.error;
        return r;
    }
    std::vector<double> photon, input;
    std::vector<StageTimeline::Event> events;
    for (const KeyToPhoton::Press& press : outcome.presses) {
        photon.push_back(press.photonMs);
        input.push_back(press.inputMs);
        // The terminal may draw the character before the probe reads it: its capture may start
        // between the press and the probe's sight.
        events.push_back({press.pressedNs, press.atSenderNs, press.atViewerNs});
    }
    r.seconds = (after.at - before.at) / 1e9;
    r.frames = static_cast<int>(photon.size());
    r.p50Ms = percentile(photon, 0.50);
    r.p95Ms = percentile(photon, 0.95);
    r.p99Ms = percentile(photon, 0.99);
    r.inputP50Ms = percentile(input, 0.50);
    chargeCpu(r, before, after);
    r.stages = stagesOf(peer, events);
    if (r.frames == 0) {
        r.error = "no key was pressed";
    }
    return r;
}

void printHeader()
{
    std::printf("Each side pays: the sender's process (wholeRoadSenderHost | x11vnc) and its X server, which both "
                "capture from (x11vnc polls the screen with the X server's damage as its hint; the host waits for "
                "the damage and reads only the damaged box, and the whole screen after 0.5 s of none and every "
                "60th capture); the viewer's process "
                "(telvane, drawing with OpenGL through Mesa's software rasteriser, whose every swap copies the whole "
                "window into the X server, "
                "its threads on these cores | vncviewer, drawing with X images: no GL) and its X "
                "server. cores = CPU seconds over wall seconds. Key rows: frames are key presses, input is the "
                "press to the sender's screen.\n");
    std::printf("%-54s %7s %7s %7s %6s %6s %7s %8s %8s %6s %6s %6s %6s  %s\n", "Benchmark", "p50_ms", "p95_ms",
                "p99_ms", "fps", "frames", "input", "sCpu/f", "vCpu/f", "sCores", "sX", "vCores", "vX", "ran");
    std::printf("%s\n", std::string(150, '-').c_str());
}

std::string figure(double value, const char* format)
{
    if (value < 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

void printRow(const Result& r)
{
    if (r.skipped) {
        std::printf("%-54s not run: %s\n", r.name.c_str(), r.error.c_str());
    } else if (!r.error.empty()) {
        std::printf("%-54s FAILED: %s%s%s\n", r.name.c_str(), r.error.c_str(), r.ran.empty() ? "" : "; ran ",
                    r.ran.c_str());
    } else {
        std::printf("%-54s %7.1f %7.1f %7.1f %6s %6d %7s %8s %8s %6s %6s %6s %6s  %s\n", r.name.c_str(), r.p50Ms,
                    r.p95Ms, r.p99Ms, r.keys ? "-" : figure(r.fps, "%.1f").c_str(), r.frames,
                    figure(r.inputP50Ms, "%.1f").c_str(), figure(r.senderCpuMsPerFrame, "%.2f").c_str(),
                    figure(r.viewerCpuMsPerFrame, "%.2f").c_str(), figure(r.senderCores, "%.2f").c_str(),
                    figure(r.senderXCores, "%.2f").c_str(), figure(r.viewerCores, "%.2f").c_str(),
                    figure(r.viewerXCores, "%.2f").c_str(), r.ran.c_str());
        if (r.stages.events > 0) {
            std::string line = "  stages p50 ms (" + std::to_string(r.stages.events) + " traced):";
            for (int i = 0; i < StageTimeline::kSpans; ++i) {
                char span[48];
                std::snprintf(span, sizeof(span), " %s %.1f", StageTimeline::kSpanNames[i], r.stages.p50Ms[i]);
                line += span;
            }
            std::printf("%s\n", line.c_str());
        }
    }
    std::fflush(stdout);
}

// The first group of the last match of pattern in text; empty when none.
std::string lastMatch(const std::string& text, const std::string& pattern)
{
    const std::regex expression(pattern);
    std::string found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
        found = (*it)[1].str();
    }
    return found;
}

// ---- the VNC pair ----

bool makeVncPki(const std::string& dir);

// With tls, VeNCrypt's X509None: the viewer checks the server's certificate against a CA of this
// run (x11vnc takes RSA keys only).
Peer startVnc(const Context& c, const std::string& tag, bool tls)
{
    Peer peer;
    const std::string host = c.link ? kFarHost : "127.0.0.1";
    const uint16_t port = c.link ? 5900 : freePort();
    const std::string dir = c.scratch + "/" + tag;
    mkdir(dir.c_str(), 0700);
    std::vector<std::string> server{"x11vnc",  "-display", c.senderDisplay, "-rfbport", std::to_string(port),
                                    "-listen", host,       "-nopw",         "-forever", "-shared",
                                    "-quiet"};
    std::vector<std::string> viewer{"vncviewer", "-SecurityTypes", "None"};
    if (tls) {
        if (!makeVncPki(dir)) {
            peer.error = "openssl could not make the test CA";
            return peer;
        }
        server.insert(server.end(), {"-ssl", dir + "/server.pem", "-vencrypt", "only"});
        viewer = {"vncviewer", "-SecurityTypes", "X509None", "-X509CA", dir + "/ca.pem"};
    }
    viewer.push_back(host + "::" + std::to_string(port));
    const std::string serverLog = c.scratch + "/x11vnc-" + tag + ".log";
    const std::string viewerLog = c.scratch + "/vncviewer-" + tag + ".log";
    peer.sender = startSide(c, true, server, {}, serverLog);
    // x11vnc prints its port once it listens.
    for (int wait = 0; wait < 300 && peer.sender->running(); ++wait) {
        if (readFile(c.scratch + "/x11vnc-" + tag + ".log").find("PORT=") != std::string::npos) {
            break;
        }
        sleepMs(100);
    }
    peer.viewer = startSide(c, false, viewer, {{"DISPLAY", c.viewerDisplay}}, viewerLog);
    peer.logs = {serverLog, viewerLog};
    peer.window = " - TigerVNC$";
    peer.ran = [viewerLog, tls](std::string& mismatch) {
        const std::string log = readFile(viewerLog);
        // The viewer names the security type it chose (VeNCrypt's inner one last). It leaves the
        // encoding to its automatic choice, which starts from Tight, and names it only when told to.
        const std::string security = lastMatch(log, "Choosing security type ([A-Za-z0-9]+)");
        const std::string encoding = lastMatch(log, "Using ([A-Za-z0-9]+) encoding");
        if (security.empty()) {
            mismatch = "the viewer's log names no security type";
        } else if (tls != (security == "X509None")) {
            mismatch = "security " + security + " ran, not " + (tls ? "X509None" : "None");
        }
        return "RFB, encoding " + (encoding.empty() ? std::string("auto-selected (Tight first)") : encoding) +
               ", security " + (security.empty() ? std::string("?") : security);
    };
    return peer;
}

// ---- telvane against the system's own sender ----

struct TelvaneSetup {
    std::string program;    // the telvane program
    std::string senderHost; // the whole-road sender host
};

// A CA of this run and a sender certificate for the sender's addresses on both links.
bool makePki(const std::string& dir, bool rsa = false)
{
    using LossNamespace::runProgram;
    const std::vector<std::string> key =
        rsa ? std::vector<std::string>{"-newkey", "rsa:2048"}
            : std::vector<std::string>{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"};
    std::vector<std::string> request{"openssl", "req"};
    request.insert(request.end(), key.begin(), key.end());
    request.insert(request.end(),
                   {"-nodes", "-subj", "/CN=sender.test", "-keyout", dir + "/sender.key", "-out", dir + "/sender.csr"});
    std::ofstream(dir + "/sender.ext") << "subjectAltName=IP:127.0.0.1,IP:" << kFarHost
                                       << ",DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    return runProgram({"openssl",
                       "req",
                       "-x509",
                       "-newkey",
                       "ec",
                       "-pkeyopt",
                       "ec_paramgen_curve:P-256",
                       "-nodes",
                       "-days",
                       "2",
                       "-subj",
                       "/CN=Glass CA",
                       "-keyout",
                       dir + "/ca.key",
                       "-out",
                       dir + "/ca.pem",
                       "-addext",
                       "basicConstraints=critical,CA:TRUE",
                       "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"},
                      true) &&
           runProgram(request, true) &&
           runProgram({"openssl", "x509", "-req", "-in", dir + "/sender.csr", "-CA", dir + "/ca.pem", "-CAkey",
                       dir + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile", dir + "/sender.ext", "-out",
                       dir + "/sender.pem"},
                      true);
}

bool makeVncPki(const std::string& dir)
{
    if (!makePki(dir, true)) {
        return false;
    }
    std::ofstream(dir + "/server.pem") << readFile(dir + "/sender.key") << readFile(dir + "/sender.pem");
    return true;
}

Peer startTelvane(const Context& c, const TelvaneSetup& setup, const std::string& tag, bool accelerated)
{
    Peer peer;
    if (setup.senderHost.empty()) {
        peer.error = "no whole-road sender host in this build (branch s90host not merged)";
        return peer;
    }
    const std::string dir = c.scratch + "/" + tag;
    for (const char* sub : {"", "/home", "/run", "/state", "/config", "/data"}) {
        mkdir((dir + sub).c_str(), 0700);
    }
    if (!makePki(dir)) {
        peer.error = "openssl could not make the test CA";
        return peer;
    }
    // The sender host serves on the far end's own address on the WAN link, as x11vnc does, and names
    // it in the proxies it hands out; so every packet of both transports crosses the link with the
    // addresses its sockets were bound to (no address translation between the two ends).
    const std::string address = c.link ? kFarHost : "127.0.0.1";
    const uint16_t tcpPort = freePort(), sslPort = freePort();
    const std::string senderLog = dir + "/sender.log";
    std::vector<std::string> host{setup.senderHost,
                                  "--sender-id",
                                  "glass",
                                  "--x-display",
                                  c.senderDisplay,
                                  "--ca",
                                  dir + "/ca.pem",
                                  "--cert",
                                  dir + "/sender.pem",
                                  "--key",
                                  dir + "/sender.key",
                                  "--ports",
                                  std::to_string(tcpPort),
                                  std::to_string(sslPort),
                                  "--host",
                                  address,
                                  "--log-level",
                                  "2"};
    if (accelerated) {
        host.push_back("--accelerated");
    }
    peer.stageTrace = dir + "/stages.trace";
    peer.sender =
        startSide(c, true, host, {{"DISPLAY", c.senderDisplay}, {Utilities::StageTrace::kVariable, peer.stageTrace}},
                  senderLog, true);
    bool ready = false;
    for (int wait = 0; wait < 600 && peer.sender->running() && !ready; ++wait) {
        ready = readFile(senderLog).find("\nready") != std::string::npos || readFile(senderLog).rfind("ready", 0) == 0;
        if (!ready) {
            sleepMs(100);
        }
    }
    if (!ready) {
        peer.error = "the sender host never got ready: " + lastLines(senderLog);
        return peer;
    }
    std::ofstream(dir + "/sender.telvane") << "Telvane.Session.0.IsConnectOnStartup=1\n"
                                           << "Telvane.Session.0.Hostname=" << address << ":" << sslPort << "\n"
                                           << "Telvane.Session.0.Username=tester\n"
                                           << "Telvane.Session.0.Password=secret\n"
                                           << "Telvane.Session.0.PasswordFormat=Clear\n";
    peer.viewer = startSide(c, false,
                            {setup.program, "Telvane.Network.CertificateVerification.CA.Path=" + dir + "/ca.pem",
                             std::string("Telvane.Network.TavixSwiftlane.Enabled=") + (accelerated ? "1" : "0"),
                             dir + "/sender.telvane"},
                            {{"DISPLAY", c.viewerDisplay},
                             {"QT_QPA_PLATFORM", "xcb"},
                             {"GALLIUM_DRIVER", "llvmpipe"},
                             {"HOME", dir + "/home"},
                             {"XDG_STATE_HOME", dir + "/state"},
                             {"XDG_CONFIG_HOME", dir + "/config"},
                             {"XDG_DATA_HOME", dir + "/data"},
                             {"XDG_RUNTIME_DIR", dir + "/run"},
                             {Utilities::StageTrace::kVariable, peer.stageTrace}},
                            dir + "/telvane.log");
    const std::string viewerLog = dir + "/state/Tavix/telvane/tl.log";
    peer.logs = {senderLog, viewerLog};
    peer.ran = [senderLog, viewerLog, accelerated](std::string& mismatch) {
        // The host names each connection's transport; telvane's log its video protocol and codec.
        const std::string transport = lastMatch(readFile(senderLog), "connection [0-9]+ over ([a-z]+) serves");
        const std::string log = readFile(viewerLog);
        const std::string protocol = lastMatch(log, "Using internal protocol: *([^\\n]+)");
        const std::string codec = lastMatch(log, "Active codec changed to : *([^\\n]+)");
        const std::string decoder = lastMatch(log, "Using decoder: *([^ \\n]+)");
        const std::string wanted = accelerated ? "vessassl" : "ssl";
        if (transport.empty()) {
            mismatch = "the sender host names no connection's transport";
        } else if (transport != wanted) {
            mismatch = "the connection ran over " + transport + ", not " + wanted;
        }
        // The protocol is named as "Display Stream Client" and the like: the generation without the spaces.
        std::string generation = protocol.substr(0, protocol.rfind(" Client"));
        generation.erase(std::remove(generation.begin(), generation.end(), ' '), generation.end());
        if (generation.empty()) {
            mismatch = mismatch.empty() ? "telvane's log names no video protocol" : mismatch;
        }
        return (generation.empty() ? std::string("?") : generation) + ", codec " +
               (codec.empty() ? std::string("?") : codec) + (decoder.empty() ? "" : " (" + decoder + ")") + ", " +
               (transport.empty() ? std::string("?") : transport);
    };
    std::string pattern = address;
    for (size_t dot = pattern.find('.'); dot != std::string::npos; dot = pattern.find('.', dot + 2)) {
        pattern.insert(dot, "\\");
    }
    peer.window = pattern + " - [0-9]+ fps";
    return peer;
}

struct Options {
    double seconds = 10;
    std::string filter;
    std::string artefacts;
    int presses = 30;
    int busyThreads = 0;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            o.seconds = std::atof(argv[++i]);
        } else if (a == "--filter" && i + 1 < argc) {
            o.filter = argv[++i];
        } else if (a == "--artefacts" && i + 1 < argc) {
            o.artefacts = argv[++i];
        } else if (a == "--keys" && i + 1 < argc) {
            o.presses = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--busy-threads" && i + 1 < argc) {
            o.busyThreads = std::max(0, std::atoi(argv[++i]));
        }
    }
    return o;
}

int run(int argc, char** argv, WanLink* link, const std::string& wanSkipped)
{
    const Options options = parse(argc, argv);
    // Made first, so that it goes last: after every program that writes into it has ended.
    ScratchFolder scratch("telvane-glass");
    if (scratch.path().empty()) {
        std::fprintf(stderr, "%s: no scratch folder\n", kProgram);
        return 1;
    }
    Context c;
    c.scratch = scratch.path();
    c.artefacts = options.artefacts.empty() ? c.scratch + "/artefacts" : options.artefacts;
    mkdir(c.artefacts.c_str(), 0755);
    c.seconds = options.seconds;
    c.presses = options.presses;
    std::printf("%s: %s at the start; sender 1920x1080 drawn at %.0f fps; windows of %.0f s after %.0f s; %d key "
                "presses a key row\n",
                kProgram, machineLoad().c_str(), kSenderFps, c.seconds, c.warmupSeconds, c.presses);
    const std::string suffix = options.busyThreads > 0 ? "/busy" + std::to_string(options.busyThreads) : "";
    if (options.busyThreads > 0) {
        std::printf("%s: every row beside %d spinning threads of this program\n", kProgram, options.busyThreads);
    }

    auto senderX = startXvfb("1920x1080x24", c.scratch, "sender");
    // Room for the viewer's window at the desktop's size with its decorations, unscaled.
    auto viewerX = startXvfb("2560x1600x24", c.scratch, "viewer");
    if (!senderX || !viewerX) {
        std::fprintf(stderr, "%s: Xvfb did not start\n", kProgram);
        return 1;
    }
    c.senderDisplay = senderX->display;
    c.viewerDisplay = viewerX->display;
    c.senderX = senderX->process.get();
    c.viewerX = viewerX->process.get();
    // For the window tools this program runs (each child gets its display named).
    setenv("DISPLAY", c.viewerDisplay.c_str(), 1);
    ChildProcess windowManager({"openbox", "--sm-disable"}, {{"DISPLAY", c.viewerDisplay}}, c.scratch + "/openbox.log");
    std::string error;
    auto scene = SenderScene::open(c.senderDisplay, kSenderFps, error);
    auto probe = scene ? ViewerProbe::open(c.viewerDisplay, error) : nullptr;
    auto keys = probe ? KeyToPhoton::open(c.senderDisplay, c.viewerDisplay, error) : nullptr;
    if (!scene || !probe || !keys) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    c.scene = scene.get();
    c.probe = probe.get();
    c.keys = keys.get();

    TelvaneSetup telvane;
#ifdef GLASS_TELVANE_PROGRAM
    telvane.program = GLASS_TELVANE_PROGRAM;
#endif
#ifdef GLASS_SENDER_HOST
    telvane.senderHost = GLASS_SENDER_HOST;
#endif

    struct PeerKind {
        const char* name;
        std::function<Peer(const Context&, const std::string&)> start;
    };
    const std::vector<PeerKind> peers = {
        {"vnc", [](const Context& c, const std::string& tag) { return startVnc(c, tag, false); }},
        {"vnc-tls", [](const Context& c, const std::string& tag) { return startVnc(c, tag, true); }},
        {"telvane-tls", [&](const Context& c, const std::string& tag) { return startTelvane(c, telvane, tag, false); }},
        {"telvane-vessassl",
         [&](const Context& c, const std::string& tag) { return startTelvane(c, telvane, tag, true); }},
    };
    const std::pair<const char*, SenderScene::Content> contents[] = {{"text", SenderScene::Content::Text},
                                                                     {"picture", SenderScene::Content::Picture},
                                                                     {"key", SenderScene::Content::Still}};
    auto rowName = [&suffix](const char* content, const char* linkName, const char* peer) {
        return std::string("GlassToGlass/") + content + "/" + linkName + "/" + peer + suffix;
    };
    std::map<std::string, Result> results;
    BusyThreads busy(options.busyThreads);
    printHeader();
    for (const char* linkName : {"loopback", "wan"}) {
        const bool wan = std::strcmp(linkName, "wan") == 0;
        c.link = wan ? link : nullptr;
        for (const PeerKind& kind : peers) {
            std::vector<std::string> names;
            for (const auto& content : contents) {
                const std::string name = rowName(content.first, linkName, kind.name);
                if (options.filter.empty() || name.find(options.filter) != std::string::npos) {
                    names.push_back(name);
                }
            }
            if (names.empty()) {
                continue;
            }
            if (wan && !link) {
                for (const std::string& name : names) {
                    Result r = failed(name, "no emulated WAN link: " + wanSkipped);
                    r.skipped = true;
                    printRow(r);
                }
                continue;
            }
            const std::string tag = std::string(linkName) + "-" + kind.name;
            Peer peer = kind.start(c, tag);
            for (const auto& content : contents) {
                const std::string name = rowName(content.first, linkName, kind.name);
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    continue;
                }
                scene->setContent(content.second);
                Result r = !peer.error.empty()                             ? failed(name, peer.error)
                           : content.second == SenderScene::Content::Still ? measureKeys(c, name, peer)
                                                                           : measure(c, name, peer);
                if (peer.ran) {
                    std::string mismatch;
                    r.ran = peer.ran(mismatch);
                    if (r.error.empty() && !mismatch.empty()) {
                        r.error = mismatch;
                    }
                }
                results[name] = r;
                printRow(r);
            }
            peer.viewer.reset();
            peer.sender.reset();
        }
    }
    std::printf("\nRatios to the VNC pair in this run (telvane fps / VNC fps: goal >= 1.0; telvane p50 / VNC p50 "
                "and, for keys, p95 / p95: goal <= 1.0). The like pair is vnc-tls (both encrypted); plain vnc "
                "is shown too\n");
    int failures = 0;
    for (const auto& [name, r] : results) {
        failures += r.error.empty() || r.skipped ? 0 : 1;
        const size_t peerAt = name.find("/telvane");
        if (peerAt == std::string::npos) {
            continue;
        }
        const size_t peerEnd = name.find('/', peerAt + 1);
        for (const char* against : {"vnc-tls", "vnc"}) {
            const std::string row = name + "_vs_" + against;
            const std::string other =
                name.substr(0, peerAt + 1) + against + (peerEnd == std::string::npos ? "" : name.substr(peerEnd));
            const auto vnc = results.find(other);
            if (!r.error.empty() || vnc == results.end() || !vnc->second.error.empty()) {
                std::printf("%-62s no ratio: %s\n", row.c_str(),
                            !r.error.empty() ? "the telvane row failed" : "the VNC row failed or did not run");
                continue;
            }
            const Result& v = vnc->second;
            auto verdict = [](bool met) { return met ? "(met)" : "(MISSED)"; };
            if (r.keys) {
                std::printf("%-62s p50_ratio=%.2f %-8s p95_ratio=%.2f %s\n", row.c_str(), r.p50Ms / v.p50Ms,
                            verdict(r.p50Ms <= v.p50Ms), r.p95Ms / v.p95Ms, verdict(r.p95Ms <= v.p95Ms));
            } else {
                std::printf("%-62s fps_ratio=%.2f %-8s p50_ratio=%.2f %s\n", row.c_str(), r.fps / v.fps,
                            verdict(r.fps >= v.fps), r.p50Ms / v.p50Ms, verdict(r.p50Ms <= v.p50Ms));
            }
        }
    }
    if (options.artefacts.empty()) {
        std::printf("%s: %s at the end; the run's folder is removed (--artefacts DIR keeps the screenshots)\n",
                    kProgram, machineLoad().c_str());
    } else {
        std::printf("%s: %s at the end; screenshots in %s\n", kProgram, machineLoad().c_str(), c.artefacts.c_str());
    }
    if (failures > 0) {
        std::printf("%s: %d of %zu rows FAILED\n", kProgram, failures, results.size());
        return 1;
    }
    return 0;
}

int inner(int argc, char** argv)
{
    std::string error;
    std::unique_ptr<WanLink> link = WanLink::open(0x6A55, error);
    if (link) {
        LinkShaper::Conditions conditions;
        conditions.oneWayDelayMs = 20;
        conditions.megabitsPerSecond = 100;
        conditions.queueBytes = static_cast<size_t>(100e6 / 8 * 2 * 20 / 1e3); // one bandwidth-delay product
        link->setConditions(conditions);
        std::printf("%s: WAN link 100 Mbit/s, 20 ms each way, %zu-byte queue%s\n", kProgram, conditions.queueBytes,
                    link->forwarderRealTime() ? "" : " (forwarder without real-time priority)");
    }
    return run(argc, argv, link.get(), error);
}

} // namespace

int main(int argc, char** argv)
{
    if (LossNamespace::isInnerRun(argc, argv)) {
        argv[1] = argv[0];
        return inner(argc - 1, argv + 1);
    }
    LossNamespace::Outcome outcome = LossNamespace::runInside(kProgram, argc, argv, 60 * 60, true);
    if (outcome.ran) {
        return outcome.exitStatus;
    }
    return run(argc, argv, nullptr, outcome.skipReason);
}
