// The benchmark's scratch folder holds the run's keys and logs: it is its owner's alone while the
// run lasts and is gone afterwards, with what the run's programs left in it, and without touching
// what a link inside points at.
#include "bench/glassToGlass/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ScratchFolderTest, TheFolderIsPrivateWhileItLastsAndGoneWithEverythingInIt)
{
    ScratchFolder outside("scratch-test-outside");
    ASSERT_FALSE(outside.path().empty());
    const fs::path kept = fs::path(outside.path()) / "kept";
    std::ofstream(kept) << "not the run's";
    std::string path;
    {
        ScratchFolder scratch("scratch-test");
        path = scratch.path();
        ASSERT_FALSE(path.empty());
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        fs::create_directories(fs::path(path) / "telvane-tls" / "run");
        std::ofstream(fs::path(path) / "telvane-tls" / "run" / "sender.key") << "secret";
        std::ofstream(fs::path(path) / "xvfb-sender.log") << "log";
        fs::create_symlink(kept, fs::path(path) / "link");
        fs::create_directory_symlink(outside.path(), fs::path(path) / "folder-link");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_TRUE(fs::exists(kept)) << "a link inside was followed";
}
