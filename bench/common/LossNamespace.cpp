#include "bench/common/LossNamespace.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace LossNamespace {

namespace {

volatile sig_atomic_t g_innerPid = 0;

void forwardSignal(int signal)
{
    if (g_innerPid > 0) {
        kill(g_innerPid, signal == SIGALRM ? SIGKILL : signal);
    }
}

bool setOffload(int fd, uint32_t command)
{
    ethtool_value value{command, 0};
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&value);
    return ioctl(fd, SIOCETHTOOL, &request) == 0;
}

// Turns one named feature of lo off ("tx-udp-segmentation" has no fixed bit, so its index comes
// from the device's feature names); true when done.
bool setFeatureOff(int fd, const char* feature)
{
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::vector<unsigned char> info(sizeof(ethtool_sset_info) + sizeof(uint32_t));
    auto* sets = reinterpret_cast<ethtool_sset_info*>(info.data());
    sets->cmd = ETHTOOL_GSSET_INFO;
    sets->sset_mask = 1ull << ETH_SS_FEATURES;
    request.ifr_data = reinterpret_cast<char*>(sets);
    if (ioctl(fd, SIOCETHTOOL, &request) != 0 || sets->sset_mask == 0) {
        return false;
    }
    uint32_t count = sets->data[0];
    std::vector<unsigned char> names(sizeof(ethtool_gstrings) + static_cast<size_t>(count) * ETH_GSTRING_LEN);
    auto* strings = reinterpret_cast<ethtool_gstrings*>(names.data());
    strings->cmd = ETHTOOL_GSTRINGS;
    strings->string_set = ETH_SS_FEATURES;
    strings->len = count;
    request.ifr_data = reinterpret_cast<char*>(strings);
    if (ioctl(fd, SIOCETHTOOL, &request) != 0) {
        return false;
    }
    uint32_t index = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strncmp(reinterpret_cast<const char*>(strings->data) + i * ETH_GSTRING_LEN, feature,
                         ETH_GSTRING_LEN) == 0) {
            index = i;
        }
    }
    if (index == count) {
        return false;
    }
    uint32_t blocks = (count + 31) / 32;
    std::vector<unsigned char> change(sizeof(ethtool_sfeatures) + blocks * sizeof(ethtool_set_features_block));
    auto* features = reinterpret_cast<ethtool_sfeatures*>(change.data());
    features->cmd = ETHTOOL_SFEATURES;
    features->size = blocks;
    features->features[index / 32].valid = 1u << (index % 32);
    features->features[index / 32].requested = 0;
    request.ifr_data = reinterpret_cast<char*>(features);
    return ioctl(fd, SIOCETHTOOL, &request) >= 0;
}

// Starts "ip netns exec <name> <this program> --inner <arguments>"; the child's id, or -1.
pid_t startInner(std::string& name, int argc, char** argv)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    self[n > 0 ? n : 0] = '\0';
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args{const_cast<char*>("ip"), const_cast<char*>("netns"), const_cast<char*>("exec")};
        args.push_back(name.data());
        args.push_back(self);
        args.push_back(const_cast<char*>("--inner"));
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("ip", args.data());
        _exit(127);
    }
    return child;
}

} // namespace

bool runProgram(std::vector<std::string> arguments, bool quiet)
{
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        if (quiet) {
            freopen("/dev/null", "w", stderr);
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isInnerRun(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], "--inner") == 0;
}

Outcome runInside(const char* program, int argc, char** argv, unsigned boundSeconds, bool withPeer)
{
    Outcome outcome;
    if (geteuid() != 0) {
        outcome.skipReason = "needs root to make a network namespace and loss rules";
        return outcome;
    }
    std::string name = "telvane-loss-" + std::to_string(getpid());
    if (!runProgram({"ip", "netns", "add", name}, true)) {
        outcome.skipReason = "could not make a network namespace (ip netns add failed: namespaces not allowed "
                             "here, or iproute2 missing)";
        return outcome;
    }
    const std::string peer = name + "-peer";
    if (withPeer) {
        if (!runProgram({"ip", "netns", "add", peer}, true)) {
            runProgram({"ip", "netns", "del", name});
            outcome.skipReason = "could not make the second network namespace of the link";
            return outcome;
        }
        setenv(kPeerVariable, peer.c_str(), 1);
    }
    outcome.ran = true;
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) {
        sigaction(signal, &action, nullptr);
    }
    int status = 1 << 8;
    pid_t child = startInner(name, argc, argv);
    if (child > 0) {
        g_innerPid = child;
        // Every measurement has its own deadline; this bounds the whole run should one not keep it.
        alarm(boundSeconds);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        alarm(0);
        g_innerPid = 0;
    }
    runProgram({"ip", "netns", "del", name});
    if (withPeer) {
        runProgram({"ip", "netns", "del", peer});
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "%s: the run inside the namespace ended by signal %d\n", program, WTERMSIG(status));
        outcome.exitStatus = 1;
        return outcome;
    }
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return outcome;
}

bool prepareLoopback(const char* program)
{
    if (!runProgram({"ip", "link", "set", "lo", "mtu", "1500", "up"})) {
        return false;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool offloadOff = setOffload(fd, ETHTOOL_STSO) && setOffload(fd, ETHTOOL_SGSO);
    // A segmented UDP message would otherwise cross lo and the loss rule whole, so loss would hit
    // bursts of datagrams that a real device sends one by one.
    bool udpOff = setFeatureOff(fd, "tx-udp-segmentation");
    close(fd);
    if (!offloadOff) {
        std::fprintf(stderr,
                     "%s: could not turn segmentation offload off on lo; TCP's loss then hits whole super-packets\n",
                     program);
    }
    if (!udpOff) {
        std::fprintf(stderr, "%s: could not turn UDP segmentation off on lo; loss then hits whole segmented messages\n",
                     program);
    }
    return true;
}

bool setLoss(int permille)
{
    if (!runProgram({"iptables", "-F", "INPUT"})) {
        return false;
    }
    if (permille == 0) {
        return true;
    }
    char probability[16];
    std::snprintf(probability, sizeof(probability), "%.3f", permille / 1000.0);
    return runProgram({"iptables", "-A", "INPUT", "-i", "lo", "-m", "statistic", "--mode", "random", "--probability",
                       probability, "-j", "DROP"});
}

} // namespace LossNamespace
