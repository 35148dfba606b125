/*
 * Checks the arithmetic behind the endpoint's acknowledgements: the window to advertise, the flags
 * that say how to send an acknowledgement, and the single SACK block. The first two tests are
 * tables of independent cases. The third passes one block through a series of updates, so each
 * step depends on the state left by the one before.
 */
#include "transport/src/vessaep/ackPacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(AckPacing, WindowIsFreeIngressSpaceInKiB)
{
    // The window is 1048576 bytes less what lies between start and end, in whole KiB and never
    // below 0. The last row crosses the 32-bit wrap: 0x100 - 0xFFFFFF00 is 512, which leaves
    // 1048064 bytes, or 1023 KiB rounded down.
    struct {
        uint32_t start, end, window;
    } cases[] = {{0, 0, 1024},    {100, 100, 1024}, {0, 1024, 1023},
                 {0, 1048576, 0}, {0, 2000000, 0},  {0xFFFFFF00, 0x100, 1023}};
    for (const auto& c : cases)
        EXPECT_EQ(c.window, ackWindowFor(c.start, c.end)) << c.start << " " << c.end;
}

TEST(AckPacing, EgressDecision)
{
    const uint32_t seg = ACK_FLAG_IN_SEGMENT, idle = ACK_FLAG_IN_SEGMENT | ACK_FLAG_UNIT_WHEN_IDLE;
    struct {
        const char* name;
        // The armed-timer rows sit on the edge of the delay: 21000 is 15 times the 1400 in the
        // last column and still waits, while 21001 does not.
        ackState_t state;
        int onIngress, ackMoved, hasPayload;
        uint32_t flags;
    } cases[] = {
        {"not ready", {0, 5000, 0, 10, 10, 0, 1400}, 0, 1, 0, 0},
        {"new data, no timer", {1, 5000, 0, 10, 10, 0, 1400}, 0, 1, 0, idle},
        {"new data within the delay, timer armed", {1, 21000, 0, 10, 10, 1, 1400}, 0, 1, 0, seg},
        {"new data beyond the delay, timer armed", {1, 21001, 0, 10, 10, 1, 1400}, 0, 1, 0, idle},
        {"nothing new", {1, 5000, 5000, 10, 10, 0, 1400}, 0, 0, 0, seg},
        {"window opened, no timer", {1, 5000, 5000, 11, 10, 0, 1400}, 0, 0, 0, idle},
        {"window opened, timer armed", {1, 5000, 5000, 11, 10, 1, 1400}, 0, 0, 0, seg},
        {"behind what was sent", {1, 4000, 5000, 11, 10, 0, 1400}, 0, 0, 0, seg},
        {"out-of-order data on ingress", {1, 5000, 5000, 10, 10, 0, 1400}, 1, 0, 1, seg | ACK_FLAG_UNIT_NOW},
        {"moved ack on ingress", {1, 6000, 5000, 10, 10, 0, 1400}, 1, 1, 1, idle},
        {"pure ack on ingress", {1, 5000, 5000, 10, 10, 0, 1400}, 1, 0, 0, seg},
        {"egress path never adds the unit", {1, 5000, 5000, 10, 10, 0, 1400}, 0, 0, 1, seg},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.flags, ackEgressDecision(&c.state, c.onIngress, c.ackMoved, c.hasPayload)) << c.name;
}

TEST(AckPacing, SackBlockFollowsOutOfOrderArrivals)
{
    sackBlock_t block{};
    sackBlockUpdate(&block, 1000, ACK_FLAG_IN_SEGMENT, 3000, 4000);
    EXPECT_FALSE(block.valid) << "only an immediate acknowledgement opens a block";
    sackBlockUpdate(&block, 1000, ACK_FLAG_UNIT_NOW, 3000, 4000);
    EXPECT_TRUE(block.valid);
    EXPECT_EQ(3000u, block.left);
    EXPECT_EQ(4000u, block.right);
    // The arrival begins exactly at the block's right edge, 4000, so the two join.
    sackBlockUpdate(&block, 1000, ACK_FLAG_UNIT_NOW, 4000, 5000); // extends on the right
    EXPECT_EQ(3000u, block.left);
    EXPECT_EQ(5000u, block.right);
    sackBlockUpdate(&block, 1000, ACK_FLAG_UNIT_NOW, 2000, 2500); // at or before the left edge: kept
    EXPECT_EQ(3000u, block.left);
    EXPECT_EQ(5000u, block.right);
    sackBlockUpdate(&block, 1000, ACK_FLAG_UNIT_NOW, 7000, 8000); // a new island replaces it
    EXPECT_EQ(7000u, block.left);
    EXPECT_EQ(8000u, block.right);
    // The acknowledgement 8001 is beyond the right edge 8000, and without the immediate flag no
    // new block is opened.
    sackBlockUpdate(&block, 8001, ACK_FLAG_IN_SEGMENT, 8000, 8001); // the ack passed it: cleared
    EXPECT_FALSE(block.valid);
    sackBlockUpdate(&block, 9000, ACK_FLAG_UNIT_NOW, 9500, 9600);
    EXPECT_TRUE(block.valid);
    // 9700 is past the old right edge 9600, so the old block goes, and the immediate flag opens
    // 9800 to 9900 in the same call.
    sackBlockUpdate(&block, 9700, ACK_FLAG_UNIT_NOW, 9800, 9900); // cleared and reopened at once
    EXPECT_EQ(9800u, block.left);
    EXPECT_EQ(9900u, block.right);
}

} // namespace
