// The shared library as its users load it: the public calls (and the timer thread's two-step stop)
// are exported and nothing else, and
// the library error number is the calling thread's own.
#include "transport/include/vessaSocket.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>

namespace {

// Opens the library with dlopen for each test, so the tests reach its calls by name through dlsym
// and see what another program could look up.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the
        // load with a dlerror text and not a later call. RTLD_LOCAL keeps its symbols out of the
        // global lookup.
        m_library = dlopen(VESSA_SOCKET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
    }
    void TearDown() override { dlclose(m_library); }
    void* m_library = nullptr;
};

TEST_F(ExportsTest, ThePublicCallsAndNothingElseAreExported)
{
    for (const char* call : {"vessaErrnoLocation",
                             "__startProfiling",
                             "__stopProfiling",
                             "vessaInitialize",
                             "vessaShutdown",
                             "vessasetsockopt",
                             "vessaSetConfig",
                             "vessagetsockopt",
                             "vessaGetConfig",
                             "vessaSocket",
                             "vessaConnect",
                             "vessaAccept",
                             "vessaSend",
                             "vessaRecv",
                             "vessaSockName",
                             "vessaPeerName",
                             "vessaClose",
                             "vessasockstats",
                             "vessaGetStats",
                             "vessasockstatsclear",
                             "vessaClearStats",
                             "vessaLogLevel",
                             "delete_timer_thread_start",
                             "delete_timer_thread_end"}) {
        EXPECT_NE(dlsym(m_library, call), nullptr) << call;
    }
    // Here a null result is the pass: dlsym compares the exact string, so a hit means that one of
    // these internal names has become visible.
    for (const char* internal :
         {"initializeApiProviders", "noapiMempoolGet", "pktQueueImpl", "osif", "tkeyRegister", "apuAlloc",
          "coreInitialize", "bridgeCoreSetOps", "bridgeSend", "allocFlow", "handleCoreEvent", "m_bridgeSockets"}) {
        EXPECT_EQ(dlsym(m_library, internal), nullptr) << internal;
    }
}

TEST_F(ExportsTest, LibraryErrorIsKeptPerThread)
{
    using Location = int* (*)();
    // The call returns the address of the error number, so the same expression reads it and sets
    // it.
    auto location = reinterpret_cast<Location>(dlsym(m_library, "vessaErrnoLocation"));
    ASSERT_NE(location, nullptr);
    *location() = VESSA_ERR_BRIDGE;
    // Starts at -1, which differs from the expected 0, so the check also shows that the thread
    // really read its value.
    int seenByOther = -1;
    std::thread other([&] {
        // The thread has to ask for the location itself; an address taken outside would be the
        // first thread's.
        seenByOther = *location();
        *location() = VESSA_ERR_NOMEM;
    });
    other.join();
    EXPECT_EQ(seenByOther, 0) << "a new thread starts without an error";
    EXPECT_EQ(*location(), VESSA_ERR_BRIDGE) << "another thread's failure is not reported here";
}

} // namespace
