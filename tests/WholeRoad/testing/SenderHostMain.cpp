// The whole-road sender host: the legacy sender servants of the sender simulator (main interface,
// security service, device factory with its keyboard, clipboard and audio peers) and libKinetra
// opened at run time in service mode, whose services send what the X display capturer reads from
// an X display (where real X clients draw). It prints, one "name value" a line, what the sender
// simulator process prints ("ca", "ssl", "tcp", "main", with --sender-id "security", with
// --accelerated "vessassl"), then its own: "display" (the X display it captures), "desktop"
// (WIDTHxHEIGHT), "generations" and "codecs" (what it offers, comma-separated), "kinetra" (the
// library's id), then "ready". It runs until its standard input closes; what goes wrong is told
// on standard error, lines of libKinetra's log included.
//
// As a sender does, it pulses every registered receiver (sync, twice a second) and, with
// --sender-id, hands each one a reconnect cookie that its security service takes back in place of
// a password. The cookie is made from the sender's private key, so a host started again with the
// same key (the same --key) lets in a receiver that was connected to the one before; a restarted
// sender should also be given another --sender-id, by which receivers tell it has restarted.
//
// Options: those of the sender simulator process (--ca FILE --cert FILE --key FILE, --ports TCP
// SSL, --sender-id ID, --password PW, --accelerated, --help, --desktop WIDTH HEIGHT, which here
// paints the simulator's four quadrants as the X display's root window background at its top
// left) and:
//   --host ADDRESS          the address served on and named in the proxies handed out (default
//                           127.0.0.1; a benchmark's far end of an emulated link serves on its own);
//   --x-display :N          the X display to capture (default $DISPLAY);
//   --generations LIST      the video generations to offer, of DisplayStream, MediaStream and
//                           VideoStream (default all three);
//   --kinetra FILE          libKinetra to open (default the one built beside telvane);
//   --log-level N           libKinetra's log level, 1 (fatal) to 5 (debug); default 3;
//   --no-input              record the keys and pointer receivers send without putting them into
//                           the X display (by default they go in through XTest, as a person's).
#include "tests/WholeRoad/testing/KinetraServiceLibrary.h"
#include "tests/WholeRoad/testing/SenderHostSystem.h"
#include "tests/WholeRoad/testing/VideoServiceConnections.h"
#include "tests/WholeRoad/testing/XClipboard.h"
#include "tests/WholeRoad/testing/XTestInput.h"

#include "Extensions/Kinetra/MediaStream/Sender/testing/X264TestEncoder.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"
#include "core/LegacyProtocol/Session/testing/DeviceConsole.h"
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderProcess.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>

namespace WholeRoad {

// Called by the encoder plug-in, which libKinetra's component registry loads.
__attribute__((visibility("default"))) void registerX264TestEncoder(IVideoComponentRegistry* registry)
{
    registry->registerEncoder(std::make_shared<MediaStreamSenderTesting::X264TestEncoderMetaData>("MFXEncoder"));
}

} // namespace WholeRoad

namespace {

using SenderSimulator::SenderProcess;
using Options = SenderProcess::Options;

const char* const kGenerations[] = {"DisplayStream", "MediaStream", "VideoStream"};

// The capturer plug-in resolves this from the program: a store the optimiser must keep links it in.
void (*volatile g_keepXShm)(IVideoComponentRegistry*) = nullptr;

const char kSummary[] =
    "The whole-road sender host: the sender simulator's legacy servants and libKinetra's services, sending what "
    "it captures from an X display where real X clients draw. It prints, one \"name value\" a line, its CA "
    "file, its proxies, the display it captures, the desktop's size, the video generations and codecs it offers, "
    "and then \"ready\"; it runs until its standard input closes.";

const std::vector<SenderProcess::Option> kOwnOptions = {
    {"--desktop",
     {"WIDTH", "HEIGHT"},
     "paint the sender simulator's four quadrants of this size as the X "
     "display's root window background, at its top left."},
    {"--host", {"ADDRESS"}, "the address served on and named in the proxies handed out (127.0.0.1 unless given)."},
    {"--x-display", {":N"}, "the X display to capture ($DISPLAY unless given)."},
    {"--generations",
     {"LIST"},
     "the video generations to offer, comma-separated, of DisplayStream, MediaStream "
     "and VideoStream (all three unless given)."},
    {"--kinetra", {"FILE"}, "the libKinetra to open (the one built beside telvane unless given)."},
    {"--log-level", {"N"}, "libKinetra's log level, 1 (fatal) to 5 (debug); 3 unless given."},
    {"--no-input",
     {},
     "record the keys and pointer receivers send without putting them into the X display "
     "(they go in through XTest, as a person's, unless given)."},
};

Options parse(int argc, char** argv)
{
    return Options::parse(argc, argv, kOwnOptions);
}

std::set<std::string> generationsOf(const Options& options)
{
    std::set<std::string> known(std::begin(kGenerations), std::end(kGenerations));
    if (!options.has("--generations")) {
        return known;
    }
    std::set<std::string> chosen;
    std::stringstream list(options.at("--generations"));
    std::string word;
    while (std::getline(list, word, ',')) {
        if (!known.count(word)) {
            throw std::invalid_argument("--generations: \"" + word +
                                        "\" is none of DisplayStream, MediaStream, "
                                        "VideoStream");
        }
        chosen.insert(word);
    }
    if (chosen.empty()) {
        throw std::invalid_argument("--generations names no generation");
    }
    return chosen;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ",") + word;
    }
    return text;
}

// The reconnect cookie of the sender whose private key is in keyFile: a keyed digest, so that
// only a sender with that key makes it again.
std::string reconnectCookie(const std::string& keyFile)
{
    std::ifstream in(keyFile, std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        throw std::runtime_error("the sender's key " + keyFile + " cannot be read");
    }
    static const char kPurpose[] = "whole-road reconnect";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(kPurpose),
             sizeof kPurpose - 1, digest, &length) == nullptr) {
        throw std::runtime_error("no reconnect cookie could be made");
    }
    std::ostringstream text;
    text << "reconnect-";
    for (unsigned int i = 0; i < length; ++i) {
        text << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(digest[i]);
    }
    return text.str();
}

// A text as the devices' console writes it, with "\\", "\r" and "\n" written as \\ \r \n.
std::string unescaped(const std::string& written)
{
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\' && i + 1 < written.size()) {
            const char next = written[++i];
            text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            text += written[i];
        }
    }
    return text;
}

// The sender simulator's desktop of --desktop (top left, top right, bottom left, bottom right:
// 0x2060a0, 0xc08020, 0x30a050, 0xe0e0e0) as the root window's background, so that the pictures
// of both programs can be checked alike. The connection stays open for the host's life: the
// background pixmap goes with it.
class QuadrantBackground {
public:
    QuadrantBackground(int width, int height)
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr) {
            throw std::runtime_error("--desktop: the X display cannot be opened");
        }
        const int screen = DefaultScreen(m_display);
        const Window root = RootWindow(m_display, screen);
        const unsigned depth = static_cast<unsigned>(DefaultDepth(m_display, screen));
        if (depth < 24) {
            throw std::runtime_error("--desktop: the X display has fewer than 24 bits a pixel");
        }
        const int screenWidth = DisplayWidth(m_display, screen);
        const int screenHeight = DisplayHeight(m_display, screen);
        const Pixmap picture = XCreatePixmap(m_display, root, static_cast<unsigned>(screenWidth),
                                             static_cast<unsigned>(screenHeight), depth);
        GC gc = XCreateGC(m_display, picture, 0, nullptr);
        XSetForeground(m_display, gc, 0x000000);
        XFillRectangle(m_display, picture, gc, 0, 0, static_cast<unsigned>(screenWidth),
                       static_cast<unsigned>(screenHeight));
        const unsigned long colours[] = {0x2060a0, 0xc08020, 0x30a050, 0xe0e0e0};
        const int halfWidth = width / 2;
        const int halfHeight = height / 2;
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const int left = quadrant % 2 == 0 ? 0 : halfWidth;
            const int top = quadrant < 2 ? 0 : halfHeight;
            const int right = quadrant % 2 == 0 ? halfWidth : width;
            const int bottom = quadrant < 2 ? halfHeight : height;
            XSetForeground(m_display, gc, colours[quadrant]);
            XFillRectangle(m_display, picture, gc, left, top, static_cast<unsigned>(right - left),
                           static_cast<unsigned>(bottom - top));
        }
        XFreeGC(m_display, gc);
        XSetWindowBackgroundPixmap(m_display, root, picture);
        XClearWindow(m_display, root);
        XSync(m_display, False);
    }
    ~QuadrantBackground()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    QuadrantBackground(const QuadrantBackground&) = delete;
    QuadrantBackground& operator=(const QuadrantBackground&) = delete;

private:
    Display* m_display = nullptr;
};

int run(const Options& options, int argc, char** argv)
{
    if (options.has("--x-display")) {
        ::setenv("DISPLAY", options.at("--x-display").c_str(), 1);
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw std::invalid_argument("no X display to capture: give --x-display or set DISPLAY");
    }
    const std::set<std::string> generations = generationsOf(options);
    const int logLevel = options.has("--log-level") ? options.number("--log-level") : 3;
    if (logLevel < 1 || logLevel > 5) {
        throw std::invalid_argument("--log-level takes 1 to 5");
    }

    // The displays libKinetra's sending side offers are Qt's screens of the captured X display,
    // whatever platform the caller's environment names.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication application(argc, argv);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    std::unique_ptr<QuadrantBackground> background;
    if (options.has("--desktop")) {
        const int width = options.number("--desktop", 0);
        const int height = options.number("--desktop", 1);
        if (width < 2 || height < 2 || width > desktop.width() || height > desktop.height()) {
            throw std::invalid_argument("--desktop takes a size from 2 x 2 to the X display's");
        }
        background = std::make_unique<QuadrantBackground>(width, height);
    }

    // The component plug-ins go where libKinetra looks for them: Extensions/Video of the program
    // folder the host names.
    g_keepXShm = &KinetraCaptureTesting::registerXShmCapturer;
    Utilities::Testing::ScratchFolder program;
    program.place(XSHM_CAPTURER_PLUGIN, "Extensions/Video/libkinetraXShmCapturerPlugin.so");
    std::vector<std::string> codecs;
    if (generations.count("DisplayStream") || generations.count("VideoStream")) {
        codecs = {"RAW", "Tavix2", "Tavix3", "JPEGLS1"};
    }
    if (generations.count("MediaStream")) {
        program.place(X264_ENCODER_PLUGIN, "Extensions/Video/libwholeRoadX264EncoderPlugin.so");
        codecs.push_back("H264");
    }
    WholeRoad::SenderHostSystem system(program.path().string(), logLevel);
    const std::string kinetraPath = options.has("--kinetra") ? options.at("--kinetra") : KINETRA_LIBRARY;
    auto library = std::make_unique<WholeRoad::KinetraServiceLibrary>(kinetraPath, &system);

    // One connection's requests are dispatched one at a time, in order, as a sender's legacy
    // services expect: the codec a receiver sets one-way is in force before its image requests.
    SenderProcess process(options, "Sender Host CA",
                          Ice::PropertyDict{{"Ice.ThreadPool.Server.Serialize", "1"}, {"Ice.Warn.Connections", "0"}});
    SenderSimulator::Simulator& simulator = process.simulator();
    simulator.senderMain().setDisplaySize(desktop.width(), desktop.height());
    // Set once the console is made; the clipboard's thread may look before that.
    std::atomic<SenderSimulator::DeviceConsole*> offers{nullptr};
    std::unique_ptr<WholeRoad::XClipboard> clipboard;
    std::unique_ptr<SenderSimulator::DeviceConsole> console;
    if (!options.has("--no-input")) {
        SenderSimulator::KeyboardMouseOptions input;
        input.sink = std::make_shared<WholeRoad::XTestInput>();
        simulator.setKeyboardMouseOptions(input);
        // The receiver's copies go into the display's clipboard, and what the display's clients
        // copy goes to the receiver, through the console's clipboard protocol.
        clipboard = std::make_unique<WholeRoad::XClipboard>([&offers](const std::string& text) {
            try {
                if (SenderSimulator::DeviceConsole* console = offers.load()) {
                    console->offerClipboard(text);
                }
            } catch (const std::exception& ex) {
                std::fprintf(stderr, "senderHost: the display's copy is not offered: %s\n", ex.what());
            }
        });
        WholeRoad::XClipboard& display = *clipboard;
        console = std::make_unique<SenderSimulator::DeviceConsole>(simulator, [&display](const std::string& line) {
            static const std::string kCopied = "clipboard-text ";
            if (line.compare(0, kCopied.size(), kCopied) == 0) {
                display.own(unescaped(line.substr(kCopied.size())));
            }
        });
        offers = console.get();
    }
    if (Security::Testing::ScriptedSenderSecurity* security = process.security()) {
        const std::string cookie = reconnectCookie(process.senderKeyFile());
        security->acceptReconnectCookies({cookie});
        simulator.senderMain().handOutReconnectCookie(cookie);
    }
    simulator.senderMain().pulseReceivers(std::chrono::milliseconds(500));

    auto videos = std::make_unique<WholeRoad::VideoServiceConnections>(
        *library, system, simulator.adapter(), generations, desktop.width(), desktop.height(),
        [&simulator](const std::string& protocol) { return simulator.advertisedEndpoint(protocol); });
    WholeRoad::VideoServiceConnections& connections = *videos;
    simulator.senderMain().onRegistration(
        [&connections](const SenderSimulator::SenderMain::Registration& registration) {
            connections.attach(registration);
        });
    simulator.senderMain().serviceSource(
        [&connections](const Ice::Current& current) { return connections.services(current); });

    std::vector<std::string> offered;
    for (const char* generation : kGenerations) {
        if (generations.count(generation)) {
            offered.push_back(generation);
        }
    }
    process.printServed({{"display", display},
                         {"desktop", std::to_string(desktop.width()) + "x" + std::to_string(desktop.height())},
                         {"generations", joined(offered)},
                         {"codecs", joined(codecs)},
                         {"kinetra", library->id()}});
    std::string line;
    while (std::getline(std::cin, line)) {
    }

    // Receivers get no more services once the host ends; the services stop before the
    // communicator they serve on, and the library closes last.
    offers = nullptr;
    clipboard.reset();
    console.reset();
    simulator.senderMain().stopPulses();
    simulator.senderMain().onRegistration(nullptr);
    simulator.senderMain().serviceSource(nullptr);
    simulator.adapter()->deactivate();
    simulator.adapter()->waitForDeactivate();
    videos.reset();
    process.stop();
    library.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        if (options.has("--help")) {
            std::cout << Options::usage("wholeRoadSenderHost", kSummary, kOwnOptions);
            return 0;
        }
        return run(options, argc, argv);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "senderHost: %s\n", ex.what());
        return 1;
    }
}
