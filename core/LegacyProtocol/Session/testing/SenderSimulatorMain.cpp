// The sender simulator as a process of its own. It prints, one "name value" a line: the CA file
// ("ca"), the device factory's proxies ("ssl", "tcp") and the main interface's ssl proxy ("main");
// with --sender-id also the security service's ("security"); then "ready". It runs until its
// standard input closes. Its input takes the commands of the devices' console, and it prints what
// the receiver sends its keyboard-and-mouse and clipboard devices (DeviceConsole.h); it also takes
// what the sender asks the receiver over its callback object (CallbackConsole.h).
//
// Options: --ca FILE --cert FILE --key FILE use these PEM files (the sender's certificate signed
// by that CA) instead of a throw-away CA of its own, so that a receiver trusts every process
// started with them; --ports TCP SSL serves on these ports (a restarted sender answers where the
// old one did); --sender-id ID serves a security service (user name and password sign-in) whose
// getId answers ID and which prints "call <operation>" for every dispatch, flushed at once, and
// offers legacy image updates; --pam USER (with --password) signs in through a PAM conversation
// over the receiver's callback object instead; --password PW (with --sender-id) signs in only with that password
// and refuses any other as a wrong one (LogonDenied); --accelerated also serves the reliable-UDP
// plug-in's "vessassl" endpoint on the ssl port's number, offers it in the transport capabilities
// and prints it ("vessassl"); --desktop WIDTH HEIGHT answers image requests with a desktop of that size in four
// flat quadrants (top left, top right, bottom left, bottom right: 0xff2060a0, 0xffc08020,
// 0xff30a050, 0xffe0e0e0 as 0xAARRGGBB), sent whole for the first and every full request;
// --display-size WIDTH HEIGHT answers that desktop size and sends no pictures (any size, one a
// receiver should refuse among them); --help
// prints every option and ends. Besides the console's commands its input takes "fail OPERATION":
// every later call of that operation of the main, display, codec and lens services fails
// (answered "failing OPERATION"); "hold OPERATION" (answered "holding OPERATION") stops the whole
// process (SIGSTOP) at the next call of that operation of any of its services, before the call is
// answered, after printing "held OPERATION": a sender that stops at a chosen step of a receiver's
// road, its sockets open; SIGCONT lets the call go on. "delay OPERATION MILLISECONDS" (answered
// "delaying OPERATION") answers every later call of that operation of the main, display, codec
// and lens services that long after it arrived: a sender slow to answer, not stopped.
// "display-size WIDTH HEIGHT" (answered the same) makes the display service answer that desktop
// size from then on: with "reconnect COOKIE", a sender that comes back with another desktop.
// "operations" answers "operations" and every operation a receiver has called on any of its
// services so far (Ice's own, such as ice_ping, among them), once each, in the order of its first
// call: the steps at which a test can hold it.
#include "core/LegacyProtocol/Session/testing/CallbackConsole.h"
#include "core/LegacyProtocol/Session/testing/DeviceConsole.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderProcess.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"

#include <IReceiverIntf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using SenderSimulator::SenderProcess;

const char kSummary[] =
    "The sender simulator as a process of its own: it serves a sender's legacy interfaces on 127.0.0.1 and "
    "prints, one \"name value\" a line, its CA file, its proxies and then \"ready\"; it runs until its standard "
    "input closes. Lines on its input are commands of the devices' console (\"clipboard TEXT\", \"tone HERTZ "
    "MILLISECONDS\") and what the sender asks the receiver over its callback object (\"disconnect\", "
    "\"reconnect COOKIE\", \"floor 0|1\", \"version\", \"hostname\"), \"fail OPERATION\", \"hold "
    "OPERATION\" (the process stops at that call's next dispatch) and \"delay OPERATION MILLISECONDS\" (every "
    "later call of it is answered that late), \"display-size WIDTH HEIGHT\" (the desktop size answered from then "
    "on), \"operations\" (every operation called on it so far, in the order of its first call); what a receiver sends "
    "its devices and its display service is "
    "printed.";

const std::vector<SenderProcess::Option> kOwnOptions = {
    {"--desktop",
     {"WIDTH", "HEIGHT"},
     "answer image requests with a desktop of this size (2 x 2 to 4096 x 4096) in "
     "four flat quadrants, sent whole for the first and every full request."},
    {"--display-size",
     {"WIDTH", "HEIGHT"},
     "answer this desktop size (1 to 2147483647 a side) and send no pictures: a desktop a receiver "
     "may refuse."},
};

// The desktop of --desktop as legacy RAW pixels, one row after the other.
std::vector<unsigned char> quadrantDesktop(int width, int height)
{
    static const std::uint32_t colours[] = {0xff2060a0u, 0xffc08020u, 0xff30a050u, 0xffe0e0e0u};
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            std::memcpy(pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, &colour, 4);
        }
    }
    return pixels;
}

// Every later call of the operation on the main, display, codec or lens service fails, as on a
// sender that can no longer serve it; answers "failing OPERATION".
void failFromNowOn(SenderSimulator::SenderMain& main, const std::string& operation)
{
    for (SenderSimulator::Peer* peer : {&main.main(), &main.display(), &main.codec(), &main.lens()}) {
        peer->failWith(operation, [operation] {
            throw Ice::UnknownException(__FILE__, __LINE__, "the simulator fails " + operation);
        });
    }
    SenderProcess::printLine("failing " + operation);
}

// Every later call of the operation on the main, display, codec or lens service is answered this
// late; answers "delaying OPERATION".
void delayFromNowOn(SenderSimulator::SenderMain& main, const std::string& command)
{
    const auto blank = command.rfind(' ');
    const std::string operation = command.substr(0, blank);
    long long milliseconds = -1;
    try {
        milliseconds = blank == std::string::npos ? -1 : std::stoll(command.substr(blank + 1));
    } catch (const std::exception&) {
        milliseconds = -1;
    }
    if (operation.empty() || milliseconds < 0 || milliseconds > 600000) {
        SenderProcess::printLine("delay takes an operation and 0 to 600000 milliseconds: " + command);
        return;
    }
    for (SenderSimulator::Peer* peer : {&main.main(), &main.display(), &main.codec(), &main.lens()}) {
        peer->delay(operation, std::chrono::milliseconds(milliseconds));
    }
    SenderProcess::printLine("delaying " + operation);
}

// From now on the desktop size the display service answers is this one, as on a sender that came
// back with another desktop; answers "display-size WIDTH HEIGHT". The pictures of --desktop keep
// their own size.
void resizeFromNowOn(SenderSimulator::SenderMain& main, const std::string& command)
{
    long long width = 0;
    long long height = 0;
    std::size_t used = 0;
    try {
        width = std::stoll(command, &used);
        height = std::stoll(command.substr(used));
    } catch (const std::exception&) {
        width = 0;
    }
    if (width < 1 || height < 1 || width > 2147483647 || height > 2147483647) {
        SenderProcess::printLine("display-size takes a size from 1 x 1 to 2147483647 x 2147483647: " + command);
        return;
    }
    main.setDisplaySize(static_cast<int>(width), static_cast<int>(height));
    SenderProcess::printLine("display-size " + std::to_string(width) + " " + std::to_string(height));
}

// The next call of the operation stops the process before it is answered.
void holdAt(const std::string& operation)
{
    SenderSimulator::Peer::holdNext(operation, [operation] {
        SenderProcess::printLine("held " + operation);
        std::raise(SIGSTOP);
    });
    SenderProcess::printLine("holding " + operation);
}

int run(const SenderProcess::Options& options)
{
    SenderProcess process(options, "Simulator CA");
    SenderSimulator::Simulator& simulator = process.simulator();
    if (options.has("--sender-id")) {
        // Legacy image updates, which need no stream consumer on the receiver.
        simulator.senderMain().setTexts("getCapabilities", {"enctype:NC2;"});
    }
    if (options.has("--display-size")) {
        if (options.has("--desktop")) {
            throw std::invalid_argument("--display-size and --desktop exclude each other");
        }
        const int width = options.number("--display-size", 0);
        const int height = options.number("--display-size", 1);
        if (width < 1 || height < 1) {
            throw std::invalid_argument("--display-size takes a size from 1 x 1 to 2147483647 x 2147483647");
        }
        simulator.senderMain().setDisplaySize(width, height);
    }
    if (options.has("--desktop")) {
        const int width = options.number("--desktop", 0);
        const int height = options.number("--desktop", 1);
        if (width < 2 || height < 2 || width > 4096 || height > 4096) {
            throw std::invalid_argument("--desktop takes a size from 2 x 2 to 4096 x 4096");
        }
        simulator.senderMain().setDisplaySize(width, height);
        // Its pictures go out as RAW, so RAW is the one codec it can offer: a receiver decodes
        // every update with the codec the two agreed.
        simulator.senderMain().setSupportedCodecs({0});
        auto pixels = std::make_shared<const std::vector<unsigned char>>(quadrantDesktop(width, height));
        auto sent = std::make_shared<std::atomic<bool>>(false);
        // Requests can be answered on two dispatch threads at once; a sender's frames never
        // interleave, and a beginImageUpdate amid another frame's pieces would make that frame's
        // count wrong.
        auto frames = std::make_shared<std::mutex>();
        SenderSimulator::SenderMain& main = simulator.senderMain();
        main.onImageRequest([&main, pixels, sent, frames, width, height](bool full) {
            const auto registrations = main.registrations();
            if (registrations.empty() || !registrations.back().back) {
                return;
            }
            const auto back = registrations.back().back->ice_oneway();
            if (full || !sent->exchange(true)) {
                std::lock_guard<std::mutex> frame(*frames);
                back->beginImageUpdate();
                // Bands of at most 64 rows keep each request well under Ice's message limit.
                int pieces = 0;
                for (int top = 0; top < height; top += 64, ++pieces) {
                    const int rows = std::min(64, height - top);
                    const auto* first = pixels->data() + static_cast<std::size_t>(top) * width * 4;
                    back->putImageUpdate(OrvCodec::RAW, 0, static_cast<short>(top), static_cast<short>(width),
                                         static_cast<short>(rows),
                                         {first, first + static_cast<std::size_t>(rows) * width * 4});
                }
                back->endImageUpdate(pieces);
                return;
            }
            // Nothing changed: the answer comes after a while, as a sender's idle desktop's would.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> frame(*frames);
            back->beginImageUpdate();
            back->endImageUpdate(0);
        });
    }
    process.printServed();
    SenderSimulator::DeviceConsole console(simulator, SenderProcess::printLine);
    // A sender that asks for a reconnect hands over to a new instance of itself: the receiver
    // waits until the sender at its address answers another id, then signs in with the cookie.
    int instances = 0;
    auto* security = process.security();
    const std::string senderId = options.has("--sender-id") ? options.at("--sender-id") : std::string();
    const auto handOver = [security, senderId, &instances](const std::string& cookie) {
        if (security != nullptr) {
            security->setId(senderId + "-" + std::to_string(++instances));
            security->acceptReconnectCookies({cookie});
        }
    };
    SenderSimulator::CallbackConsole callbacks(simulator.senderMain(), SenderProcess::printLine, handOver);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.compare(0, 5, "fail ") == 0) {
            failFromNowOn(simulator.senderMain(), line.substr(5));
            continue;
        }
        if (line.compare(0, 6, "delay ") == 0) {
            delayFromNowOn(simulator.senderMain(), line.substr(6));
            continue;
        }
        if (line.compare(0, 13, "display-size ") == 0) {
            resizeFromNowOn(simulator.senderMain(), line.substr(13));
            continue;
        }
        if (line == "operations") {
            std::string answer = "operations";
            for (const std::string& operation : SenderSimulator::Peer::arrived()) {
                answer += " " + operation;
            }
            SenderProcess::printLine(answer);
            continue;
        }
        if (line.compare(0, 5, "hold ") == 0) {
            holdAt(line.substr(5));
            continue;
        }
        if (!console.command(line)) {
            callbacks.command(line);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const SenderProcess::Options options = SenderProcess::Options::parse(argc, argv, kOwnOptions);
        if (options.has("--help")) {
            std::cout << SenderProcess::Options::usage("senderSimulatorProcess", kSummary, kOwnOptions);
            return 0;
        }
        return run(options);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "senderSimulator: %s\n", ex.what());
        return 1;
    }
}
