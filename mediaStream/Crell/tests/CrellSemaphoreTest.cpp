#include "mediaStream/Crell/Semaphore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// While set, the system refuses to close a semaphore, as it does a handle it does not know.
std::atomic<bool> g_refuseClose{false};

} // namespace

// The test program's sem_close comes before the C library's: it fails on request and otherwise
// hands the call on.
extern "C" int sem_close(sem_t* handle)
{
    if (g_refuseClose.load()) {
        errno = EINVAL;
        return -1;
    }
    using Close = int (*)(sem_t*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "sem_close"));
    return next(handle);
}

namespace {

TEST(CrellSemaphore, ASemaphoreTheSystemWillNotCloseEndsTheProcessNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // The line goes to standard output as well as to the log; the death test reads the
            // error stream.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Crell::Semaphore semaphore("unclosable");
            g_refuseClose = true;
        },
        "Crell::Semaphore: Could not destroy the semaphore [0-9]+unclosable\\.");
    Crell::Semaphore closable("closable");
    closable.post();
    EXPECT_TRUE(closable.tryTake()) << "a semaphore the system closes ends quietly";
}

} // namespace
