#include "bench/common/TransferPeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's threads that belong to SRT: its collector ("SRT:GC") and each socket's send and
// receive workers ("SRT:SndQ:...", "SRT:RcvQ:...").
std::vector<std::string> srtThreads()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        ADD_FAILURE() << "cannot list /proc/self/task";
        return names;
    }
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SRT:", 0) == 0) {
            names.push_back(name);
        }
    }
    closedir(tasks);
    return names;
}

sockaddr_in loopback()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The loss and WAN benchmarks both move payloads over SRT and read its settings for their
// summary; when they return from main nothing of SRT may still run, or its collector walks the
// library's tables while the exit destroys them.
TEST(TransferPeersTest, StopSrtEndsEveryThreadOfTheLibraryAfterATransferAndASettingsRead)
{
    TransferPeers::Path path;
    path.listenAt = loopback();
    path.connectFrom = loopback();
    path.payloadBytes = 256u << 10;
    path.messageBytes = 64u << 10;
    path.deadline = std::chrono::seconds(10);
    const TransferPeers::Transfer transfer = TransferPeers::srtTransfer(path);
    ASSERT_TRUE(transfer.connected);
    EXPECT_EQ(transfer.bytes, path.payloadBytes);
    const TransferPeers::SrtSettings settings = TransferPeers::srtSettingsInEffect(TransferPeers::SrtSettings{});
    EXPECT_GT(settings.bufferBytes, 0);
    ASSERT_FALSE(srtThreads().empty()) << "SRT's threads were expected to run until it is stopped";

    TransferPeers::stopSrt();

    // A joined thread may still be listed for the moment between its exit and its release.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> left = srtThreads();
    while (!left.empty() && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = srtThreads();
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

} // namespace
