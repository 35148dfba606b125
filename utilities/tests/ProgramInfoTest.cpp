/*
 * Checks the program's fixed texts exactly and the ones that vary by build against patterns.
 */
#include "utilities/ProgramInfo.h"

#include <gtest/gtest.h>

#include <regex>

TEST(ProgramInfo, TextsComeFromTheSharedHeaderAndTheBuild)
{
    const Utilities::ProgramInfo info;
    EXPECT_EQ(info.getProductName(), QStringLiteral("Tavix Arvenic Farlume"));
    EXPECT_EQ(info.getBornOnDate(), QStringLiteral("2019.1101"));
    EXPECT_EQ(info.getSenderVersion(), info.getReceiverVersion());
    const std::string version = info.getReceiverVersion().toStdString();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(Version: 20\.4\.\d+\.\d+ \(.+\))"))) << version;
    const std::string date = info.getDateCode().toStdString();
    // The day has no padding: "Nov 1 2019" matches, while "Nov 01 2019" and a day padded with a
    // second space do not.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"([A-Z][a-z]{2} [1-9]\d? \d{4})"))) << date;
    EXPECT_TRUE(info.getCopyright().startsWith(QChar(0x00a9)));
}
