#include "Extensions/Kinetra/H264/H264RepeatScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Where a run that repeats itself stops, as the vector forms find it: the scalar reference's answer
// for every period a set and its code may have, from every start, over runs broken at every place
// and runs that go on to the end.
TEST(H264RepeatScan, VectorFormsFindWhatTheScalarFormFinds)
{
    std::mt19937 random(41);
    for (std::size_t period = 1; period <= 70; ++period) {
        SCOPED_TRACE(period);
        std::vector<std::uint8_t> stretch(period);
        for (auto& byte : stretch)
            byte = static_cast<std::uint8_t>(random() % 3);
        std::vector<std::uint8_t> run;
        while (run.size() < 400)
            run.insert(run.end(), stretch.begin(), stretch.end());
        for (int round = 0; round < 12; ++round) {
            std::vector<std::uint8_t> bytes = run;
            // Round 0 is unbroken; the others change one byte somewhere.
            if (round != 0)
                bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            const std::size_t from = period + random() % (bytes.size() - period);
            const std::size_t end = from + random() % (bytes.size() - from + 1);
            const std::size_t expected = H264RepeatScan::scalarEnd(bytes.data(), period, from, end);
            EXPECT_EQ(H264RepeatScan::vectorEnd(bytes.data(), period, from, end), expected) << round;
            EXPECT_EQ(H264RepeatScan::widestEnd(bytes.data(), period, from, end), expected) << round;
            EXPECT_EQ(H264RepeatScan::widestForm()(bytes.data(), period, from, end), expected) << round;
        }
    }
    // An unbroken run ends at the end; one broken at its first byte there.
    const std::vector<std::uint8_t> ones(300, 1);
    EXPECT_EQ(H264RepeatScan::widestEnd(ones.data(), 9, 9, ones.size()), ones.size());
    EXPECT_EQ(H264RepeatScan::vectorEnd(ones.data(), 9, 9, 9), 9u);
    std::vector<std::uint8_t> broken = ones;
    broken[9] = 2;
    EXPECT_EQ(H264RepeatScan::widestEnd(broken.data(), 9, 9, broken.size()), 9u);
    EXPECT_EQ(H264RepeatScan::vectorEnd(broken.data(), 9, 9, broken.size()), 9u);
}

} // namespace
