#pragma once

#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/Morvel.h"

#include <gtest/gtest.h>

#include <string>

namespace MorvelTesting {

// Opens the framework around a case and checks that every media was released afterwards.
class MorvelFixture : public testing::Test {
protected:
    void SetUp() override { Morvel::begin(); }
    void TearDown() override
    {
        Morvel::end();
        EXPECT_FALSE(Morvel::isOpen());
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
};

template <typename F> std::string thrownText(F call)
{
    try {
        call();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

} // namespace MorvelTesting
