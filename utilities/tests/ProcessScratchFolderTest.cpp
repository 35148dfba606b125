/*
 * Checks that a scratch folder lasts as long as its object, and that one left by a dead process is
 * cleared later. The second test gets a dead owner by forking a child, whose folder path comes
 * back through a pipe. The third plants hand-written names under a root of its own and calls
 * removeAbandoned directly.
 */
#include "utilities/testing/ProcessScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Utilities::Testing::ProcessScratchFolder;

namespace {

// A child makes its folder and leaves as an aborting test does: without running destructors.
std::string folderOfAbortedChild(const std::string& kind)
{
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        auto* leaked = new ProcessScratchFolder(kind);
        // The temporary stream closes at the end of this statement, which writes the text out;
        // _exit would not flush a stream still open.
        std::ofstream(leaked->path() + "/left.txt") << "left behind";
        const std::string& path = leaked->path();
        (void)!::write(pipeEnds[1], path.data(), path.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string path;
    char buffer[256];
    // read returns 0 only once no write end is open, so the parent must close its own copy first
    // or this loop would never end.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        path.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    // Waiting reaps the child; until then its pid still exists as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    return path;
}

// The pid in the kind keeps test runs going on at the same time out of each other's folders.
const std::string kKind = "scratch-test-" + std::to_string(::getpid());

} // namespace

TEST(ProcessScratchFolderTest, GoesWithTheObjectAndIsTheUsersAlone)
{
    std::string path;
    {
        ProcessScratchFolder folder(kKind);
        path = folder.path();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        // The mode must be exactly 0700: perms::all also keeps the set-id and sticky bits, so
        // those fail the check too.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_NE(path.find("telvane-" + kKind + "-" + std::to_string(::getpid()) + "-"), std::string::npos);
        std::ofstream(path + "/file") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ProcessScratchFolderTest, TheNextFolderRemovesWhatAnAbortedProcessLeft)
{
    const std::string abandoned = folderOfAbortedChild(kKind);
    ASSERT_FALSE(abandoned.empty());
    ASSERT_TRUE(std::filesystem::exists(abandoned + "/left.txt"));

    ProcessScratchFolder live(kKind); // this process's own stays while the object lives
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    ProcessScratchFolder second(kKind);
    EXPECT_TRUE(std::filesystem::is_directory(live.path()));
    EXPECT_TRUE(std::filesystem::is_directory(second.path()));
}

TEST(ProcessScratchFolderTest, KeepsWhatIsNotAnAbandonedFolderOfItsKind)
{
    ProcessScratchFolder temp(kKind + "-root");
    const std::filesystem::path root = temp.path();
    const std::filesystem::path target = root / "target";
    std::filesystem::create_directories(target);
    // pid 1 is always running; 999999999 is above any pid the kernel hands out.
    const std::string dead = "999999999";
    // Each name misses the pattern in one way: a running pid, a pid that is no number, no suffix,
    // a longer kind that starts with k, and an empty pid.
    const std::vector<std::string> kept{"telvane-k-1-AAAAAA", "telvane-k-XYZ-AAAAAA", "telvane-k-" + dead,
                                        "telvane-kk-" + dead + "-AAAAAA", "telvane-k--AAAAAA"};
    for (const std::string& name : kept) {
        std::filesystem::create_directories(root / name);
    }
    // The name alone would qualify for removal, so this shows that a link is neither removed nor
    // followed.
    std::filesystem::create_directory_symlink(target, root / ("telvane-k-" + dead + "-LINKED"));
    std::filesystem::create_directories(root / ("telvane-k-" + dead + "-GONE"));

    ProcessScratchFolder::removeAbandoned("k", root);

    EXPECT_FALSE(std::filesystem::exists(root / ("telvane-k-" + dead + "-GONE")));
    for (const std::string& name : kept) {
        EXPECT_TRUE(std::filesystem::exists(root / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(root / ("telvane-k-" + dead + "-LINKED")));
    EXPECT_TRUE(std::filesystem::is_directory(target));
}
