// The main of test programs whose code derives folders from HOME at static initialisation (the
// default log file): the program runs itself again as a child with HOME pointing at a fresh
// temporary folder and the XDG variables unset, so no test touches the real user's folders, and
// removes the folder when the child has ended. The child's exit status is the program's.
#include "utilities/testing/ProcessScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* kMarker = "TELVANE_TEST_FRESH_HOME";

int runInFreshHome(char** argv)
{
    std::unique_ptr<Utilities::Testing::ProcessScratchFolder> home;
    try {
        home = std::make_unique<Utilities::Testing::ProcessScratchFolder>("home");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("HOME", home->path().c_str(), 1);
        ::setenv(kMarker, home->path().c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::unsetenv(name);
        }
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        ::_exit(127);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0) {
    }
    home.reset();
    if (child < 0) {
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv(kMarker) == nullptr) {
        return runInFreshHome(argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
