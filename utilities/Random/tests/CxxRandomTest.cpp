/*
 * Tests the random texts, the wipe and the shared number generator through the properties their
 * results must have, since the values themselves cannot be foretold. Length, alphabet, layout and
 * range are checked exactly, and two results in a row are expected to differ.
 */
#include "utilities/Random/CxxRandom.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(CxxRandomTest, HexTextHasTwoLowerCaseDigitsPerByte)
{
    EXPECT_EQ(Cxx::generateHex(0), "");
    const std::string text = Cxx::generateHex(15);
    ASSERT_EQ(text.size(), 30u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    // Thirty random digits repeating is as good as impossible.
    EXPECT_NE(text, Cxx::generateHex(15));
}

TEST(CxxRandomTest, WipeZeroesTheWholeStorage)
{
    std::string secret(40, 'x');
    // Shortening keeps the capacity, so old 'x' bytes remain beyond the new length; a wipe of just
    // five characters would leave them.
    secret.resize(5);
    const char* storage = secret.data();
    const std::size_t capacity = secret.capacity();
    Cxx::wipe(secret);
    EXPECT_TRUE(secret.empty());
    // The loop reads through the old pointer, which is valid only if the wipe did not reallocate;
    // hence the assertion stops the test.
    ASSERT_EQ(secret.data(), storage);
    for (std::size_t i = 0; i < capacity; ++i) {
        EXPECT_EQ(storage[i], '\0') << "byte " << i;
    }
}

TEST(CxxRandomTest, IdentifiersHaveTheDashedLayoutAndDiffer)
{
    const std::string first = Cxx::generateUUID();
    ASSERT_EQ(first.size(), 36u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(first[i], '-') << first;
        } else {
            EXPECT_NE(std::string("0123456789abcdef").find(first[i]), std::string::npos) << first;
        }
    }
    EXPECT_NE(first, Cxx::generateUUID());
}

TEST(CxxRandomTest, RandomNumbersStayInTheirRangeFromManyThreads)
{
    // Several threads draw at once (as connections made at the same time do); every value must
    // keep to its range and both ends must be reachable.
    std::atomic<bool> outOfRange{false};
    std::atomic<int> sawMin{0}, sawMax{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Four possible values over 8000 draws give about 2000 hits for each end.
                const std::uint64_t v = Cxx::randomNumber<std::uint64_t>(5, 8);
                if (v < 5 || v > 8) {
                    outOfRange = true;
                }
                sawMin += v == 5;
                sawMax += v == 8;
            }
        });
    }
    for (auto& thread : threads) {
        // The threads use these locals by reference, so they are joined before the totals are
        // read.
        thread.join();
    }
    EXPECT_FALSE(outOfRange);
    EXPECT_GT(sawMin, 0);
    EXPECT_GT(sawMax, 0);
}
