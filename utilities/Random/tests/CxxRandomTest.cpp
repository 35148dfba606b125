#include "utilities/Random/CxxRandom.h"

#include <gtest/gtest.h>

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
    secret.resize(5);
    const char* storage = secret.data();
    const std::size_t capacity = secret.capacity();
    Cxx::wipe(secret);
    EXPECT_TRUE(secret.empty());
    ASSERT_EQ(secret.data(), storage);
    for (std::size_t i = 0; i < capacity; ++i) {
        EXPECT_EQ(storage[i], '\0') << "byte " << i;
    }
}
