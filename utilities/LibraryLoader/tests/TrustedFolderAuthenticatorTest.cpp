#include "utilities/LibraryLoader/TrustedFolderAuthenticator.h"

#include "utilities/LibraryLoader/testing/ScratchFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each case lays out <scratch>/Extensions/Sub/libA.so (folders 0755, file 0644), changes one
// thing, and asks about the returned path with <scratch>/Extensions trusted.
struct LayoutCase {
    const char* name;
    std::function<fs::path(const fs::path& scratch, const fs::path& library)> arrange;
    // Empty when the file must be accepted, else a part of the reason.
    const char* refusal;
    bool needsRoot = false;
};

class TrustedFolderAuthenticatorTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TrustedFolderAuthenticatorTest, AcceptsOnlyWhatNobodyElseCouldHavePlaced)
{
    const LayoutCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    Utilities::Testing::ScratchFolder scratch;
    const fs::path library = scratch.place(TEST_LIBRARY_PATH, "Extensions/Sub/libA.so");
    const fs::path asked = c.arrange(scratch.path(), library);

    TrustedFolderAuthenticator authenticator((scratch.path() / "Extensions").string());
    const bool accepted = authenticator.hasValidSignature(asked.string());
    if (std::string(c.refusal).empty()) {
        EXPECT_TRUE(accepted) << authenticator.error();
        EXPECT_EQ(authenticator.error(), "");
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_NE(authenticator.error().find(c.refusal), std::string::npos) << authenticator.error();
    }
}

const LayoutCase kCases[] = {
    {"Plain", [](const fs::path&, const fs::path& lib) { return lib; }, ""},
    {"WorldWritableFile",
     [](const fs::path&, const fs::path& lib) {
         ::chmod(lib.c_str(), 0666);
         return lib;
     },
     "libA.so: writable by others (mode 0666)"},
    {"GroupWritableFile",
     [](const fs::path&, const fs::path& lib) {
         ::chmod(lib.c_str(), 0664);
         return lib;
     },
     "writable by others (mode 0664)"},
    {"WorldWritableSubfolder",
     [](const fs::path&, const fs::path& lib) {
         ::chmod(lib.parent_path().c_str(), 0777);
         return lib;
     },
     "Sub: writable by others (mode 0777)"},
    {"WorldWritableTrustedFolder",
     [](const fs::path& scratch, const fs::path& lib) {
         ::chmod((scratch / "Extensions").c_str(), 01777);
         return lib;
     },
     "Extensions: writable by others (mode 1777)"},
    {"FileOutsideTheFolder",
     [](const fs::path& scratch, const fs::path& lib) {
         fs::copy_file(lib, scratch / "libOut.so");
         return scratch / "libOut.so";
     },
     "lies outside the trusted folder"},
    {"LinkLeadingOutOfTheFolder",
     [](const fs::path& scratch, const fs::path& lib) {
         fs::copy_file(lib, scratch / "libOut.so");
         fs::create_symlink(scratch / "libOut.so", lib.parent_path() / "libLink.so");
         return lib.parent_path() / "libLink.so";
     },
     "lies outside the trusted folder"},
    {"LinkWithinTheFolder",
     [](const fs::path&, const fs::path& lib) {
         fs::create_symlink(lib, lib.parent_path().parent_path() / "libLink.so");
         return lib.parent_path().parent_path() / "libLink.so";
     },
     ""},
    {"MissingFile", [](const fs::path&, const fs::path& lib) { return lib.parent_path() / "libGone.so"; },
     "libGone.so: cannot be resolved"},
    {"Folder", [](const fs::path&, const fs::path& lib) { return lib.parent_path(); }, "not a regular file"},
    {"FileOfAnotherUser",
     [](const fs::path&, const fs::path& lib) {
         EXPECT_EQ(::chown(lib.c_str(), 4321, 4321), 0);
         return lib;
     },
     "owned by uid 4321", true},
    {"FolderOfAnotherUser",
     [](const fs::path&, const fs::path& lib) {
         EXPECT_EQ(::chown(lib.parent_path().c_str(), 4321, 4321), 0);
         return lib;
     },
     "Sub: owned by uid 4321", true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TrustedFolderAuthenticatorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
