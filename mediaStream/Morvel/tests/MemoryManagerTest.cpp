/*
 * Checks the guard flags around memory blocks, the block sizes of the memory modes and the reuse
 * of freed blocks. Bodies that depend on a mode run in a child process and must choose the mode
 * before their first allocation. A failed GoogleTest check inside a child would not reach the
 * parent, so those bodies report through exit codes: 0 when the body completes, another number for
 * a failed CHECK_OR_EXIT. The last case runs in the test process itself and therefore sets no
 * mode.
 */
#include "mediaStream/Morvel/MemoryManager.h"
#include "mediaStream/Morvel/Morvel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each case runs in a fresh process: the modes are fixed by the first allocation of a process.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                                   \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        const auto body = [&] { __VA_ARGS__; };                                                                        \
        EXPECT_EXIT(runThenExit(body), testing::ExitedWithCode(0), "");                                                \
    } while (0)

template <typename F> void runThenExit(const F& body)
{
    body();
    // A death test statement has to end the process; simply returning from it would count as a
    // failure.
    std::exit(0);
}

// Leaves through std::exit, which is not an exception, so a check placed inside a try block is not
// caught by the handler after it. Distinct codes show which check ended the child.
#define CHECK_OR_EXIT(condition, code)                                                                                 \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "failed: %s\n", #condition);                                                          \
            std::exit(code);                                                                                           \
        }                                                                                                              \
    } while (0)

// A write just past the block is refused when it is freed, and the manager stays usable.
void checkGuards(std::size_t n)
{
    unsigned char* block = static_cast<unsigned char*>(theMemoryManager.alloc(n));
    // The guard lies after the rounded block and not after the requested bytes: a request for 5
    // has a block of 8, so all 8 bytes may be written and block[8] is the first guarded one.
    const std::uint32_t size = MemoryManager::blockSize(block);
    std::memset(block, 0xAB, size);
    // Flipping all bits is certain to change the byte whatever it holds, and flipping them again
    // restores it.
    block[size] ^= 0xFF;
    try {
        theMemoryManager.free(block);
        CHECK_OR_EXIT(false, 10);
    } catch (const std::string& text) {
        CHECK_OR_EXIT(text.find("startFlag was good and endFlag was corrupt.") != std::string::npos, 11);
    }
    // The refused free must have left the block allocated; once the guard is restored, the same
    // pointer is freed normally.
    block[size] ^= 0xFF;
    theMemoryManager.free(block);
    unsigned char* other = static_cast<unsigned char*>(theMemoryManager.alloc(n));
    // This byte in front of the block is part of the start flag. It is saved first because it must
    // be put back before the block can be freed.
    const unsigned char saved = other[-8];
    other[-8] = 0;
    try {
        theMemoryManager.free(other);
        CHECK_OR_EXIT(false, 12);
    } catch (const std::string& text) {
        CHECK_OR_EXIT(text.find("startFlag was corrupt") != std::string::npos, 13);
    }
    other[-8] = saved;
    theMemoryManager.free(other);
    void* fine = theMemoryManager.alloc(n);
    theMemoryManager.free(fine);
}

TEST(MemoryManagerDeathTest, GuardsCatchAWritePastABlockInEveryMode)
{
    EXPECT_IN_FRESH_PROCESS(checkGuards(5));
    // The result of setting the mode is checked; if it were refused, the body would merely repeat
    // the default mode and still pass.
    EXPECT_IN_FRESH_PROCESS({
        CHECK_OR_EXIT(Morvel::setMemoryMode(Morvel::MEMORY_POWER_OF_TWO_OFF), 2);
        checkGuards(5);
    });
    EXPECT_IN_FRESH_PROCESS({
        CHECK_OR_EXIT(Morvel::setMemoryMode(Morvel::MEMORY_OS_ON), 2);
        checkGuards(5);
    });
}

TEST(MemoryManagerDeathTest, SizeClassesFollowTheMode)
{
    // By default sizes go up to the next power of two, with 4 as the smallest: 9 becomes 16, 100
    // becomes 128 and 0 still gets a block of 4. The exit code 20 + i names the failing request.
    // After these allocations a change of mode must return false and leave useOSmm unset.
    EXPECT_IN_FRESH_PROCESS({
        const std::size_t requests[] = {5, 8, 9, 0, 100};
        const std::uint32_t expected[] = {8, 8, 16, 4, 128};
        for (int i = 0; i < 5; ++i) {
            void* p = theMemoryManager.alloc(requests[i]);
            CHECK_OR_EXIT(MemoryManager::blockSize(p) == expected[i], 20 + i);
            theMemoryManager.free(p);
        }
        CHECK_OR_EXIT(!MemoryManager::setMode(Morvel::MEMORY_OS_ON), 30);
        CHECK_OR_EXIT(!MemoryManager::useOSmm, 31);
    });
    // Without powers of two, 9 becomes 12, the next multiple of 4, instead of 16. The request for
    // 5 gives 8 in both modes, so only the 9 tells them apart.
    EXPECT_IN_FRESH_PROCESS({
        MemoryManager::setMode(Morvel::MEMORY_POWER_OF_TWO_OFF);
        void* a = theMemoryManager.alloc(5);
        void* b = theMemoryManager.alloc(9);
        CHECK_OR_EXIT(MemoryManager::blockSize(a) == 8, 2);
        CHECK_OR_EXIT(MemoryManager::blockSize(b) == 12, 3);
        theMemoryManager.free(a);
        theMemoryManager.free(b);
    });
}

TEST(MemoryManager, AFreedBlockIsHandedOutAgainForTheSameSize)
{
    void* first = theMemoryManager.alloc(24);
    theMemoryManager.free(first);
    void* again = theMemoryManager.alloc(24);
    // Only the addresses are compared; the first block is not accessed after it was freed.
    EXPECT_EQ(again, first);
    theMemoryManager.free(again);
    try {
        // theMemoryManager already exists, so constructing a second instance must throw.
        MemoryManager second;
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "MemoryManager: One already exists.");
    }
}

} // namespace
