// Wait sets: level-triggered readiness with user data, removal, end of file, and the single wait.
#include "transport/src/os/waitSet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Limit for waits that expect an event. A ready descriptor ends the wait early, so the full 20
// seconds pass only when a test fails.
const int kBoundMs = 20000;

// Owns both ends of a non-blocking pipe. The value -1 marks an end as closed, so closeBoth can run
// again, and a test that closes one end itself must store -1 there to prevent a second close.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() { closeBoth(); }
    void closeBoth()
    {
        for (int& fd : fds) {
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    int readEnd() const { return fds[0]; }
    void raise() const { ASSERT_EQ(write(fds[1], "x", 1), 1); }
    // Takes exactly one byte, so two raises need two consumes before the pipe is empty.
    void consume() const
    {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
    }
};

class WaitSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_set = waitSetCreate();
        ASSERT_NE(m_set, nullptr);
    }
    void TearDown() override { waitSetClose(m_set); }
    waitSet_t* m_set = nullptr;
};

TEST_F(WaitSetTest, reportsOnlyTheReadyDescriptorWithItsUserData)
{
    Pipe a, b;
    int tagA = 1, tagB = 2;
    ASSERT_EQ(waitSetAddReadable(m_set, a.readEnd(), &tagA), 0);
    ASSERT_EQ(waitSetAddReadable(m_set, b.readEnd(), &tagB), 0);
    waitEvent_t events[4];
    EXPECT_EQ(waitSetWait(m_set, events, 4, 0), 0);

    b.raise();
    ASSERT_EQ(waitSetWait(m_set, events, 4, kBoundMs), 1);
    // The address is compared, not the number behind it: the set hands back the very pointer given
    // at registration.
    EXPECT_EQ(events[0].userData, &tagB);
    EXPECT_TRUE(events[0].flags & WAIT_EVENT_READABLE);
    EXPECT_FALSE(events[0].flags & WAIT_EVENT_ERROR);
}

TEST_F(WaitSetTest, staysReadyUntilConsumedBecauseWaitsAreLevelTriggered)
{
    Pipe a;
    ASSERT_EQ(waitSetAddReadable(m_set, a.readEnd(), nullptr), 0);
    // Two bytes are queued, yet each wait reports one event, because readiness belongs to the
    // descriptor and not to the byte.
    a.raise();
    a.raise();
    waitEvent_t event;
    EXPECT_EQ(waitSetWait(m_set, &event, 1, kBoundMs), 1);
    EXPECT_EQ(waitSetWait(m_set, &event, 1, kBoundMs), 1);
    a.consume();
    EXPECT_EQ(waitSetWait(m_set, &event, 1, 0), 1);
    a.consume();
    EXPECT_EQ(waitSetWait(m_set, &event, 1, 0), 0);
}

TEST_F(WaitSetTest, removedDescriptorIsNoLongerReported)
{
    Pipe a;
    ASSERT_EQ(waitSetAddReadable(m_set, a.readEnd(), nullptr), 0);
    EXPECT_EQ(waitSetAddReadable(m_set, a.readEnd(), nullptr), -1);
    EXPECT_EQ(errno, EEXIST);
    // The byte stays unread, so the descriptor is still readable and the empty wait below can only
    // come from the removal.
    a.raise();
    ASSERT_EQ(waitSetRemove(m_set, a.readEnd()), 0);
    waitEvent_t event;
    EXPECT_EQ(waitSetWait(m_set, &event, 1, 0), 0);
    EXPECT_EQ(waitSetRemove(m_set, a.readEnd()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(WaitSetTest, closedWriteEndIsEndOfFile)
{
    Pipe a;
    ASSERT_EQ(waitSetAddReadable(m_set, a.readEnd(), nullptr), 0);
    // Nothing was ever written, so the event comes from the close alone.
    close(a.fds[1]);
    a.fds[1] = -1;
    waitEvent_t event;
    ASSERT_EQ(waitSetWait(m_set, &event, 1, kBoundMs), 1);
    EXPECT_TRUE(event.flags & WAIT_EVENT_EOF);
}

TEST_F(WaitSetTest, wakesAWaiterBlockedWithoutLimit)
{
    Pipe a;
    ASSERT_EQ(waitSetAddReadable(m_set, a.readEnd(), nullptr), 0);
    // The write may land before or after the wait starts. Level triggering makes both orders end
    // with one event.
    std::thread raiser([&] { a.raise(); });
    waitEvent_t event;
    int rc;
    // A signal can interrupt the endless wait without any event, so EINTR means try again.
    do {
        rc = waitSetWait(m_set, &event, 1, -1);
    } while (rc < 0 && errno == EINTR);
    EXPECT_EQ(rc, 1);
    raiser.join();
}

TEST_F(WaitSetTest, rejectsBadArguments)
{
    waitEvent_t event;
    EXPECT_EQ(waitSetWait(m_set, &event, 0, 0), -1);
    EXPECT_EQ(waitSetWait(nullptr, &event, 1, 0), -1);
    EXPECT_EQ(waitSetAddReadable(m_set, -1, nullptr), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(WaitForReadableTest, timesOutThenSeesARaise)
{
    Pipe a;
    uint32_t flags = 0;
    EXPECT_EQ(waitForReadable(a.readEnd(), 0, &flags), 0);
    a.raise();
    EXPECT_EQ(waitForReadable(a.readEnd(), kBoundMs, &flags), 1);
    EXPECT_TRUE(flags & WAIT_EVENT_READABLE);
}

TEST(WaitForReadableTest, closedDescriptorFailsWithBadDescriptor)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    // The array still holds the old descriptor number, which no longer refers to an open file.
    EXPECT_EQ(waitForReadable(fds[0], 0, nullptr), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
