// The simulator as a process of its own: it prints its CA and the device factory's proxies, and a
// receiver-side communicator trusting that CA reaches the factory over ssl while it runs; "hold"
// stops the whole process at the named call (Ice's own among them) until it is continued, and
// "operations" names the calls made on it; a command line it cannot use
// ends it at once with the reason; a killed run keeps its ports until it runs on them again.

#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <SessionIceIntf.h>

#include <Ice/Ice.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A receiver-side communicator that trusts the CA the process printed.
Ice::CommunicatorHolder trustingCommunicator(const std::string& caFile)
{
    LegacyProtocol::Testing::TestPki::Credential ca;
    ca.certFile = caFile;
    Ice::InitializationData init;
    init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(ca, nullptr);
    return Ice::CommunicatorHolder(Ice::initialize(init));
}

TEST(SenderSimulatorProcessTest, ServesTheFactoryUntilItsInputCloses)
{
    // The process reads a pipe whose writing end only this test holds: it runs until the test
    // closes that end.
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(input[0], F_SETFD, 0), 0);
    const std::string command = std::string(SENDER_SIMULATOR_PROCESS) + " 0<&" + std::to_string(input[0]) + " 2>&1";
    FILE* process = popen(command.c_str(), "r");
    close(input[0]);
    ASSERT_NE(process, nullptr);
    std::map<std::string, std::string> lines;
    char buffer[1024];
    while (lines.size() < 3 && std::fgets(buffer, sizeof(buffer), process) != nullptr) {
        std::string line(buffer);
        line.erase(line.find_last_not_of("\r\n") + 1);
        const std::size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        lines[line.substr(0, space)] = line.substr(space + 1);
    }
    ASSERT_EQ(lines.size(), 3u);

    Ice::CommunicatorHolder communicator = trustingCommunicator(lines.at("ca"));
    const auto factory = OrvCore::SessionIceIntfPrx::uncheckedCast(communicator->stringToProxy(lines.at("ssl")));
    EXPECT_EQ(factory->getSessionName(), "SenderSimulator");
    EXPECT_EQ(factory->ice_getConnection()->type(), "ssl");
    communicator->destroy();

    close(input[1]);
    const int status = pclose(process);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The process's state letter in /proc ('T' while stopped), or 0 once it is gone.
char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

TEST(SenderSimulatorProcessTest, HoldStopsTheWholeProcessAtTheNamedCallUntilItIsContinued)
{
    int input[2];
    int output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>(SENDER_SIMULATOR_PROCESS), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SENDER_SIMULATOR_PROCESS, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    ASSERT_NE(lines, nullptr);
    const auto nextLine = [lines] {
        char buffer[1024];
        if (std::fgets(buffer, sizeof(buffer), lines) == nullptr) {
            return std::string("<end>");
        }
        std::string line(buffer);
        line.erase(line.find_last_not_of("\r\n") + 1);
        return line;
    };
    std::map<std::string, std::string> values;
    for (std::string line = nextLine(); line != "ready" && line != "<end>"; line = nextLine()) {
        values[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    }
    ASSERT_EQ(values.count("ssl"), 1u);
    const auto command = [&input](const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };

    Ice::CommunicatorHolder communicator = trustingCommunicator(values.at("ca"));
    const auto factory = OrvCore::SessionIceIntfPrx::uncheckedCast(communicator->stringToProxy(values.at("ssl")));
    ASSERT_EQ(factory->getSessionName(), "SenderSimulator");

    command("hold getSessionName");
    ASSERT_EQ(nextLine(), "holding getSessionName");
    // Another operation is not held.
    EXPECT_EQ(factory->getSessionId(), factory->getSessionId());
    const Ice::AsyncResultPtr held = factory->begin_getSessionName();
    ASSERT_EQ(nextLine(), "held getSessionName");
    char state = processState(pid);
    for (int tries = 0; state != 'T' && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state = processState(pid);
    }
    EXPECT_EQ(state, 'T') << "the process is not stopped";
    EXPECT_FALSE(held->isCompleted());

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(factory->end_getSessionName(held), "SenderSimulator");
    // Once: the next call of the operation is answered.
    EXPECT_EQ(factory->getSessionName(), "SenderSimulator");

    // Ice's own operations, which no servant of the simulator sees, are held as well.
    command("hold ice_ping");
    ASSERT_EQ(nextLine(), "holding ice_ping");
    const Ice::AsyncResultPtr ping = factory->begin_ice_ping();
    ASSERT_EQ(nextLine(), "held ice_ping");
    // Continued only once stopped: a continue before the stop would be lost.
    for (int tries = 0; processState(pid) != 'T' && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(processState(pid), 'T') << "the process is not stopped at ice_ping";
    EXPECT_FALSE(ping->isCompleted());
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    factory->end_ice_ping(ping);
    // What the road called, once each, in the order of its first call.
    command("operations");
    EXPECT_EQ(nextLine(), "operations getSessionName getSessionId ice_ping");
    communicator->destroy();

    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    fclose(lines);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a socket of another program meets at 127.0.0.1:port: 0 when it may bind the port (without
// reusing the address, as a listener given any free port is bound) or else the bind's error, and
// the error of a dial.
struct PortSeen {
    int bindError;
    int dialError;
};

PortSeen seenFromOutside(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto* any = reinterpret_cast<const sockaddr*>(&address);
    PortSeen seen{0, 0};
    const int binder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    seen.bindError = bind(binder, any, sizeof(address)) == 0 ? 0 : errno;
    close(binder);
    const int dialler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    seen.dialError = connect(dialler, any, sizeof(address)) == 0 ? 0 : errno;
    close(dialler);
    return seen;
}

// A killed run's ports are refused to dials and kept from every other socket of the machine until
// the process runs again on them, as a sender that crashed and restarts there.
TEST(SimulatorProcessTest, AKilledRunsPortsRefuseDialsAndAreKeptUntilItRunsOnThemAgain)
{
    SenderSimulator::SimulatorProcess process(SENDER_SIMULATOR_PROCESS);
    process.start({});
    const int tcp = SenderSimulator::SimulatorProcess::port(process.value("tcp"));
    const int ssl = SenderSimulator::SimulatorProcess::port(process.value("ssl"));
    ASSERT_GT(tcp, 0);
    ASSERT_GT(ssl, 0);

    process.kill();
    for (const int port : {tcp, ssl}) {
        const PortSeen seen = seenFromOutside(port);
        EXPECT_EQ(seen.bindError, EADDRINUSE) << "port " << port << " was free for another socket";
        EXPECT_EQ(seen.dialError, ECONNREFUSED) << "port " << port;
    }

    process.start({"--ports", std::to_string(tcp), std::to_string(ssl)});
    ASSERT_EQ(SenderSimulator::SimulatorProcess::port(process.value("ssl")), ssl);
    Ice::CommunicatorHolder communicator = trustingCommunicator(process.value("ca"));
    const auto factory = OrvCore::SessionIceIntfPrx::uncheckedCast(communicator->stringToProxy(process.value("ssl")));
    EXPECT_EQ(factory->getSessionName(), "SenderSimulator");
    communicator->destroy();
}

// The options every sender process shares (SenderProcess), as the simulator's process meets them.
struct BadCommandLineCase {
    const char* name;
    const char* arguments;
    const char* reason;
};

class SenderSimulatorBadCommandLineTest : public ::testing::TestWithParam<BadCommandLineCase> {};

TEST_P(SenderSimulatorBadCommandLineTest, EndsAtOnceWithTheReason)
{
    const BadCommandLineCase& c = GetParam();
    const std::string command = std::string(SENDER_SIMULATOR_PROCESS) + " " + c.arguments + " </dev/null 2>&1";
    FILE* process = popen(command.c_str(), "r");
    ASSERT_NE(process, nullptr);
    std::string output;
    char buffer[1024];
    while (std::fgets(buffer, sizeof(buffer), process) != nullptr) {
        output += buffer;
    }
    const int status = pclose(process);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_THAT(output, ::testing::HasSubstr(std::string("senderSimulator: ") + c.reason));
    EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("ready")));
}

const BadCommandLineCase kBadCommandLines[] = {
    {"UnknownOption", "--nope", "unknown option or missing value: --nope"},
    {"MissingValue", "--ports 4000", "unknown option or missing value: --ports"},
    {"CaWithoutCertificate", "--ca ca.pem", "--ca, --cert and --key go together"},
    {"PortWithTrailingText", "--ports 12ab 0", "--ports: \"12ab\" is not a whole number"},
    {"DesktopNotANumber", "--desktop wide 10", "--desktop: \"wide\" is not a whole number"},
    {"PasswordWithoutSecurity", "--password secret", "--password needs --sender-id, whose security service checks it"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, SenderSimulatorBadCommandLineTest, ::testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
