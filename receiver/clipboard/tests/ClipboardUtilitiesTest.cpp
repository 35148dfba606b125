#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/ClipboardJoiner.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

namespace CU = Utilities::ClipboardUtilities;
using OrvClipboard::ClipboardData;
using OrvClipboard::ClipboardJoiner;
using Bytes = std::vector<unsigned char>;

struct OutgoingCase {
    const char* name;
    QString text;
    std::string format;
    Bytes bytes;
};

TEST(ClipboardFormats, TextBecomesTheBytesOfItsFormat)
{
    const OutgoingCase cases[] = {
        {"empty as 13", QString(), "13", {0, 0, 0, 0}},
        {"empty as 1", QString(), "1", {0}},
        {"line ends as 1", QStringLiteral("a\r\nb\rc\n"), "1", {0x61, 0x0D, 0x0A, 0x62, 0x63, 0x0D, 0x0A, 0x00}},
        {"line ends as 13", QStringLiteral("a\nb"), "13", {0x61, 0, 0x0D, 0, 0x0A, 0, 0x62, 0, 0, 0, 0, 0}},
        {"outside Latin-1 as 1", QString::fromUtf8("x\xE2\x82\xAC"), "1", {0x78, 0x3F, 0x00}},
        {"outside Latin-1 as 13", QString::fromUtf8("\xE2\x82\xAC"), "13", {0xAC, 0x20, 0, 0, 0, 0}},
        {"Latin-1 as 1", QString::fromUtf8("\xC3\xA9"), "1", {0xE9, 0x00}},
        {"unknown format", QStringLiteral("a"), "7", {}},
    };
    for (const OutgoingCase& c : cases) {
        const ClipboardData data = CU::textToClipboardData(c.text, c.format);
        EXPECT_EQ(data.data, c.bytes) << c.name;
        EXPECT_EQ(data.size, static_cast<Ice::Int>(c.bytes.size())) << c.name;
        EXPECT_EQ(data.sizeRemaining, 0) << c.name;
    }
}

struct IncomingCase {
    const char* name;
    Bytes bytes;
    std::string format;
    QString text;
};

TEST(ClipboardFormats, BytesBecomeTextWithLineFeedsUpToTheTerminator)
{
    const IncomingCase cases[] = {
        {"13 stops at the zero unit", {0x41, 0, 0, 0, 0x42, 0}, "13", QStringLiteral("A")},
        {"13 without terminator", {0x41, 0, 0x42, 0}, "13", QStringLiteral("AB")},
        {"13 odd byte count", {0x41, 0, 0x42}, "13", QStringLiteral("A")},
        {"1 without terminator", {0x41, 0x42}, "1", QStringLiteral("AB")},
        {"1 stops at zero", {0x41, 0, 0x42}, "1", QStringLiteral("A")},
        {"CR LF becomes LF, lone CR stays", {'x', 0x0D, 0x0A, 'y', 0x0D, 'z'}, "1", QStringLiteral("x\ny\rz")},
        {"Latin-1 high byte", {0xE9}, "1", QString::fromUtf8("\xC3\xA9")},
        {"unknown format", {0x41}, "2", QString()},
    };
    for (const IncomingCase& c : cases) {
        EXPECT_EQ(CU::clipboardDataToText(c.bytes, c.format), c.text) << c.name;
    }
}

TEST(ClipboardFormats, LineEndConversionsEachWay)
{
    const struct {
        QString in;
        QString toWire;
        QString fromWire;
    } cases[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb") + QChar(0), QStringLiteral("a\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb") + QChar(0), QStringLiteral("a\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("ab") + QChar(0), QStringLiteral("a\rb")},
        {QStringLiteral("\n\n"), QStringLiteral("\r\n\r\n") + QChar(0), QStringLiteral("\n\n")},
        {QString(), QString(QChar(0)), QString()},
    };
    for (const auto& c : cases) {
        QString wire = c.in;
        CU::convertLFToCRLF(wire);
        EXPECT_EQ(wire, c.toWire) << c.in.toStdString();
        QString back = c.in;
        CU::convertCRLFToLF(back);
        EXPECT_EQ(back, c.fromWire) << c.in.toStdString();
    }
}

TEST(ClipboardFormats, TheFilterPicksTheFormatToAskFor)
{
    const struct {
        std::vector<std::string> offered;
        std::string filter;
        std::string chosen;
    } cases[] = {
        {{"1", "13"}, "|13|1|", "13"}, {{"1"}, "|13|1|", "1"}, {{"2", "8"}, "|13|1|", ""}, {{}, "|13|1|", ""},
        {{"2", ""}, "|13|1|", ""},     {{"13"}, "|1|", ""},    {{"7", "1"}, "|1|7|", "7"}, {{"13 "}, "|13|1|", ""},
        {{"1", "13"}, "13", "13"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CU::getSupportedFormat(c.offered, c.filter), c.chosen) << c.filter;
    }
    std::vector<std::string> passed;
    CU::filterSupportedFormats({"13", "2", "1", ""}, "|13|1|", passed);
    EXPECT_EQ(passed, (std::vector<std::string>{"13", "1", ""}));
    EXPECT_EQ(CU::buildFilter({"13", "1"}), "|13|1|");
    EXPECT_EQ(CU::buildFilter({"1"}), "|1|");
    EXPECT_TRUE(CU::isTextFormat("13"));
    EXPECT_TRUE(CU::isTextFormat("1"));
    EXPECT_FALSE(CU::isTextFormat("7"));
    ASSERT_NE(CU::getCodecForUTF16(), nullptr);
}

ClipboardData chunk(Ice::Int size, Ice::Int remaining, std::size_t bytes, unsigned char fill = 'x')
{
    return ClipboardData{size, Bytes(bytes, fill), remaining};
}

TEST(ClipboardChunks, ContentIsCutAtTheChunkLimitContinuingTheCount)
{
    const struct {
        const char* name;
        ClipboardData data;
        bool fromBytes;
        std::vector<std::pair<Ice::Int, Ice::Int>> chunks;
    } cases[] = {
        {"exactly one chunk", chunk(0x40000, 0, 0x40000), false, {{0x40000, 0}}},
        {"one byte over", chunk(0x40001, 0, 0x40001), false, {{0x40000, 1}, {1, 0}}},
        {"two full", chunk(0x80000, 0, 0x80000), false, {{0x40000, 0x40000}, {0x40000, 0}}},
        {"part of a longer transfer", chunk(0x40001, 10, 0x40001), false, {{0x40000, 11}, {1, 10}}},
        {"count from bytes", chunk(5, 0, 0x40001), true, {{0x40000, 1}, {1, 0}}},
        {"empty", chunk(0, 0, 0), false, {{0, 0}}},
    };
    for (const auto& c : cases) {
        const std::vector<ClipboardData> cut = CU::cutIntoChunks(c.data, CU::kMaxChunkBytes, c.fromBytes);
        ASSERT_EQ(cut.size(), c.chunks.size()) << c.name;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(cut[i].size, c.chunks[i].first) << c.name << " chunk " << i;
            EXPECT_EQ(cut[i].sizeRemaining, c.chunks[i].second) << c.name << " chunk " << i;
            EXPECT_EQ(cut[i].data.size(), static_cast<std::size_t>(cut[i].size)) << c.name;
            bytes += cut[i].data.size();
        }
        EXPECT_EQ(bytes, c.data.data.size()) << c.name;
    }
}

TEST(ClipboardChunks, CutChunksJoinBackToTheContent)
{
    Bytes content(3 * 0x40000 + 17);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<unsigned char>(i * 7);
    }
    ClipboardJoiner joiner;
    const std::vector<ClipboardData> cut =
        CU::cutIntoChunks(ClipboardData{static_cast<Ice::Int>(content.size()), content, 0});
    ASSERT_EQ(cut.size(), 4u);
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
        EXPECT_EQ(joiner.add(cut[i]), ClipboardJoiner::Result::Waiting);
    }
    EXPECT_EQ(joiner.add(cut.back()), ClipboardJoiner::Result::Complete);
    EXPECT_EQ(joiner.take(), content);
    EXPECT_FALSE(joiner.inProgress());
}

struct HostileCase {
    const char* name;
    std::vector<ClipboardData> chunks;
    // The error text of the refused chunk.
    const char* error;
};

TEST(ClipboardChunks, HostileChunksAreRefusedAndLeaveNothingBehind)
{
    const HostileCase cases[] = {
        {"2 GB announced",
         {chunk(4, INT_MAX - 4, 4)},
         "announced content size 2147483647 exceeds the limit of 67108864"},
        {"negative size", {chunk(-4, 0, 4)}, "chunk size -4 is negative"},
        {"negative remaining", {chunk(4, -1, 4)}, "chunk sizeRemaining -1 is negative"},
        {"size larger than its bytes", {chunk(1000, 0, 4)}, "chunk size 1000 differs from its 4 data bytes"},
        {"size smaller than its bytes", {chunk(2, 0, 4)}, "chunk size 2 differs from its 4 data bytes"},
        {"later chunk lies about the rest", {chunk(4, 8, 4), chunk(4, 100, 4)}, "differs from the 8 bytes"},
        {"fewer bytes than announced", {chunk(0x40000, 5, 0x40000), chunk(1, 0, 1)}, "differs from the 5 bytes"},
        {"no bytes", {chunk(4, 4, 4), chunk(0, 0, 0)}, "chunk without data"},
    };
    for (const HostileCase& c : cases) {
        ClipboardJoiner joiner;
        ClipboardJoiner::Result last = ClipboardJoiner::Result::Waiting;
        for (const ClipboardData& piece : c.chunks) {
            last = joiner.add(piece);
        }
        EXPECT_EQ(last, ClipboardJoiner::Result::Refused) << c.name;
        EXPECT_NE(joiner.error().find(c.error), std::string::npos) << c.name << ": " << joiner.error();
        EXPECT_FALSE(joiner.inProgress()) << c.name;
        // The next content is joined on its own, with nothing of the refused one in it.
        EXPECT_EQ(joiner.add(chunk(3, 0, 3, 'n')), ClipboardJoiner::Result::Complete) << c.name;
        EXPECT_EQ(joiner.take(), Bytes(3, 'n')) << c.name;
    }
}

TEST(ClipboardChunks, AnAbandonedTransferIsNotJoinedToTheNextContent)
{
    ClipboardJoiner joiner;
    ASSERT_EQ(joiner.add(chunk(4, 4, 4, 'o')), ClipboardJoiner::Result::Waiting);
    joiner.reset();
    // The new content is exactly as long as the abandoned one still expected: it must not be
    // decoded together with the leftover.
    ASSERT_EQ(joiner.add(chunk(4, 0, 4, 'n')), ClipboardJoiner::Result::Complete);
    EXPECT_EQ(joiner.take(), Bytes(4, 'n'));
}

TEST(ClipboardChunks, TheLimitIsASetting)
{
    ClipboardJoiner joiner(16);
    EXPECT_EQ(joiner.maxContentBytes(), 16u);
    EXPECT_EQ(joiner.add(chunk(8, 8, 8)), ClipboardJoiner::Result::Waiting);
    joiner.reset();
    EXPECT_EQ(joiner.add(chunk(8, 9, 8)), ClipboardJoiner::Result::Refused);
    joiner.setMaxContentBytes(17);
    EXPECT_EQ(joiner.add(chunk(8, 9, 8)), ClipboardJoiner::Result::Waiting);
    EXPECT_EQ(ClipboardJoiner::kDefaultMaxContentBytes, 64u * 1024u * 1024u);
}

} // namespace
