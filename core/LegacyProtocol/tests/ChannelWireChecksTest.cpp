// The receiver side's checks of the values the audio and clipboard channels carry unchecked:
// what is taken, and what is refused with a message naming the field and the limit.

#include "core/LegacyProtocol/Receiver/Services/ChannelWireChecks.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

using namespace ChannelWireChecks;

struct CheckCase {
    const char* name;
    std::function<void()> check;
    // Empty when the check must pass; otherwise a part of the refusal's text.
    std::string refusal;
};

void PrintTo(const CheckCase& value, std::ostream* out)
{
    *out << value.name;
}

class ChannelWireChecksTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ChannelWireChecksTest, TakesOrRefusesWithTheFieldAndTheLimit)
{
    if (GetParam().refusal.empty()) {
        EXPECT_NO_THROW(GetParam().check());
        return;
    }
    try {
        GetParam().check();
        ADD_FAILURE() << "taken";
    } catch (const Utilities::Exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().refusal), std::string::npos) << error.what();
    }
}

OrvClipboard::ClipboardData piece(int size, int remaining)
{
    return OrvClipboard::ClipboardData{size, OrvClipboard::ClipboardByteSeq(static_cast<std::size_t>(size), 'x'),
                                       remaining};
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelWireChecksTest,
    ::testing::Values(
        CheckCase{"monoLowestQuality", [] { checkAudioFormat("setRecorderFormat", 1, 16, 11025); }, ""},
        CheckCase{"stereoHighestQuality", [] { checkAudioFormat("openStream", 2, 16, 44100); }, ""},
        CheckCase{"eightBitAt48k", [] { checkAudioFormat("openStream", 1, 8, 48000); }, ""},
        CheckCase{"noChannels", [] { checkAudioFormat("openStream", 0, 16, 44100); },
                  "openStream channels 0 is outside 1..2"},
        CheckCase{"sixChannels", [] { checkAudioFormat("setStreamFormat", 6, 16, 44100); },
                  "setStreamFormat channels 6 is outside 1..2"},
        CheckCase{"oddSampleWidth", [] { checkAudioFormat("openStream", 2, 12, 44100); },
                  "bitsPerSample 12 is not one of 8, 16, 24, 32"},
        CheckCase{"negativeSampleWidth", [] { checkAudioFormat("openStream", 2, -16, 44100); }, "bitsPerSample -16"},
        CheckCase{"zeroRate", [] { checkAudioFormat("setRecorderFormat", 1, 16, 0); },
                  "setRecorderFormat sampleRate 0 is outside 8000..192000"},
        CheckCase{"hugeRate", [] { checkAudioFormat("openStream", 1, 16, 1 << 30); }, "is outside 8000..192000"},
        CheckCase{"silence", [] { checkStreamVolume(0.0); }, ""},
        CheckCase{"fullVolume", [] { checkStreamVolume(1.0); }, ""},
        CheckCase{"halfVolume", [] { checkStreamVolume(0.5); }, ""},
        CheckCase{"negativeVolume", [] { checkStreamVolume(-0.1); }, "setStreamVolume volume -0.1 is outside 0.0..1"},
        CheckCase{"amplifyingVolume", [] { checkStreamVolume(4.0); }, "volume 4 is outside 0.0..1"},
        CheckCase{"notANumberVolume", [] { checkStreamVolume(kNaN); }, "is outside 0.0..1"},
        CheckCase{"infiniteVolume", [] { checkStreamVolume(kInfinity); }, "is outside 0.0..1"},
        CheckCase{"wholeStereoFrames", [] { checkSampleBlock(4096, 2, 16); }, ""},
        CheckCase{"noSamples", [] { checkSampleBlock(0, 2, 16); }, ""},
        CheckCase{"halfAFrame", [] { checkSampleBlock(4098, 2, 16); },
                  "appendToStream samples of 4098 bytes are not whole frames of 4 bytes"},
        CheckCase{"twentyFourBitFrames", [] { checkSampleBlock(12, 2, 24); }, ""},
        CheckCase{"wholeItem", [] { checkClipboardPiece(piece(5, 0), -1, 1024); }, ""},
        CheckCase{"emptyItem", [] { checkClipboardPiece(piece(0, 0), -1, 1024); }, ""},
        CheckCase{"firstOfThreePieces", [] { checkClipboardPiece(piece(5, 7), -1, 12); }, ""},
        CheckCase{"secondOfThreePieces", [] { checkClipboardPiece(piece(5, 2), 7, 12); }, ""},
        CheckCase{"lastOfThreePieces", [] { checkClipboardPiece(piece(2, 0), 2, 12); }, ""},
        CheckCase{"sizeAboveItsBytes",
                  [] {
                      checkClipboardPiece(OrvClipboard::ClipboardData{100, {'a'}, 0}, -1, 1024);
                  },
                  "clipboard piece size 100 does not match its 1 bytes"},
        CheckCase{"negativeSize",
                  [] {
                      checkClipboardPiece(OrvClipboard::ClipboardData{-1, {}, 0}, -1, 1024);
                  },
                  "size -1 does not match"},
        CheckCase{"negativeRemaining", [] { checkClipboardPiece(piece(1, -5), -1, 1024); },
                  "sizeRemaining -5 is negative"},
        CheckCase{"announcedItemTooLarge", [] { checkClipboardPiece(piece(1, 0x7FFFFFFF), -1, 1 << 20); },
                  "clipboard item of 2147483648 bytes exceeds the limit 1048576"},
        CheckCase{"pieceLeavesTooMuch", [] { checkClipboardPiece(piece(5, 5), 7, 12); },
                  "leaves sizeRemaining 5 where 7 bytes were still to come"},
        CheckCase{"pieceLongerThanTheRest", [] { checkClipboardPiece(piece(5, 0), 2, 12); },
                  "leaves sizeRemaining 0 where 2 bytes were still to come"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
