// What a decoder really allocates, held to the connection's budget: the linked libavcodec's picture
// buffers against the budget's charge on the same units (real streams within their charge, so the
// layouts admitted stay the same), a set that libavcodec reads otherwise than the budget's reader
// charged or refused at its real size, and the accounts' road through reservations and retirement.
#include "Extensions/Kinetra/H264/H264DecoderAccount.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoder.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoderMetaData.h"
#include "Extensions/Kinetra/H264/H264BudgetRefusal.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/H264/H264SpsReader.h"
#include "Extensions/Kinetra/H264/testing/PictureBufferWatch.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/H264/testing/TwoReadingSet.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"

#include "Properties/PropertiesSystem.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

DecoderConfig configFor(const H264Testing::TestStream& stream, std::shared_ptr<IDecodedPictureAccount> pictures)
{
    DecoderConfig config;
    config.codec.name = "H264";
    config.codec.chroma = ChromaSampling::Chroma_420;
    config.size = {stream.width, stream.height};
    config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any)};
    auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (const PropertyInfo& info : FFMPEGDecoderMetaData().properties())
        properties->registerProperty(info, Utilities::IProperty::CODE);
    config.properties = properties;
    config.pictures = std::move(pictures);
    return config;
}

// The real calls with the decoder's buffers watched; each picture the decoder hands out is passed
// to seen with its buffers' bytes.
class PictureWatch : public H264Testing::PictureBufferWatch {
public:
    std::function<void(const AVFrame&, std::uint64_t)> seen;

    int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) override
    {
        const int status = FFMPEGInterface::avcodec_receive_frame(context, frame);
        if (status == 0 && seen) {
            std::uint64_t bytes = 0;
            for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane)
                bytes += frame->buf[plane]->size;
            seen(*frame, bytes);
        }
        return status;
    }
};

// What the decoder's pools hold: the buffers it was given since its pictures' geometry last
// changed, and the macroblock tables the decoder pools beside each picture.
std::uint64_t pooledBytes(const H264Testing::PictureBufferWatch& watch)
{
    const std::uint64_t macroblocks =
        ((std::uint64_t(watch.width()) + 15) / 16) * ((std::uint64_t(watch.height()) + 15) / 16);
    return watch.bufferBytes() + watch.pictures() * macroblocks * H264DeclaredPicture::kMacroblockTableBytes;
}

struct Decoded {
    std::size_t pictures = 0;
    std::size_t fullFrameRequests = 0;
    std::uint32_t width = 0, height = 0;
    // The most the decoder's pictures held at once, and the least the budget counted beside a
    // picture handed out, less that picture's own buffers.
    std::uint64_t peakAllocated = 0;
    std::int64_t leastMargin = INT64_MAX;
    // Once the last unit is decoded, with the decoder idle: what its account holds and what its
    // pools hold.
    std::uint64_t idleAllocated = 0;
    std::uint64_t idlePooled = 0;
};

// Gives the decoder the stream's units as an owner does: each unit's sets charged to the owner
// first, then the unit decoded (the decoder holding its pictures to the owner's account).
void decodeUnits(FFMPEGDecoder& decoder, PictureWatch& watch, const std::vector<std::uint8_t>& bytes,
                 H264PictureBudget& budget, H264PictureBudget::Owner owner, Decoded& result)
{
    watch.seen = [&](const AVFrame& frame, std::uint64_t pictureBytes) {
        ++result.pictures;
        result.width = static_cast<std::uint32_t>(frame.width);
        result.height = static_cast<std::uint32_t>(frame.height);
        result.leastMargin = std::min<std::int64_t>(result.leastMargin, static_cast<std::int64_t>(budget.bytesInUse()) -
                                                                            static_cast<std::int64_t>(pictureBytes));
        result.peakAllocated = std::max(result.peakAllocated, budget.allocatedBytes());
    };
    for (const auto& unit : H264Testing::accessUnits(bytes)) {
        const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(unit, unit.size());
        if (picture.pixels != 0)
            budget.charge(owner, picture, "the stream");
        DecoderData data;
        data.data = unit;
        try {
            decoder.decode(std::move(data), DecodeMode::Normal);
        } catch (const RequireFullFrameException&) {
            ++result.fullFrameRequests;
        }
        result.peakAllocated = std::max(result.peakAllocated, budget.allocatedBytes());
    }
    watch.seen = nullptr;
    result.idleAllocated = budget.allocatedBytes();
    result.idlePooled = pooledBytes(watch);
}

// Decodes the stream's units as an owner does with a decoder of its own, then closes the decoder.
Decoded decodeCharged(const H264Testing::TestStream& stream, const std::vector<std::uint8_t>& bytes,
                      const std::shared_ptr<H264PictureBudget>& budget, H264PictureBudget::Owner owner,
                      std::shared_ptr<H264DecoderAccount> account)
{
    Decoded result;
    auto watch = std::make_shared<PictureWatch>();
    {
        FFMPEGDecoder decoder(configFor(stream, std::move(account)), watch);
        decodeUnits(decoder, *watch, bytes, *budget, owner, result);
    }
    EXPECT_EQ(budget->allocatedBytes(), 0u) << "every picture is given back with its decoder";
    return result;
}

struct RealStream {
    const char* name;
    const char* stream;
};

class RealStreamTable : public ::testing::TestWithParam<RealStream> {};

// A real stream's pictures, as the linked decoder allocates them, fit the charge its sets reserve:
// nothing is counted twice or beyond the charge, so every layout admitted before is admitted still
// (four 8K displays of x264's default and slow presets among them). Once the stream is decoded the
// idle decoder still counts every buffer its pools keep for the next pictures, not only those its
// pictures use.
TEST_P(RealStreamTable, AllocatesWithinItsCharge)
{
    const H264Testing::TestStream& stream = H264Testing::stream(GetParam().stream);
    const H264DeclaredPicture charge = H264DeclaredPicture::largestIn(stream.bytes, stream.bytes.size());
    auto budget = std::make_shared<H264PictureBudget>();
    const bool eightK = charge.pixels == 7680u * 4320u;
    const std::size_t displays = eightK ? 4 : 1;
    for (std::size_t display = 0; display < displays; ++display)
        budget->charge(display, charge, "display " + std::to_string(display));
    const std::uint64_t charged = budget->bytesInUse();
    auto account = std::make_shared<H264DecoderAccount>(budget, 0, "the decoder of display 0");
    const Decoded decoded = decodeCharged(stream, stream.bytes, budget, 0, account);
    // A stream of one picture that reorders leaves it in the decoder: its allocation is what counts.
    EXPECT_EQ(decoded.fullFrameRequests, 0u);
    EXPECT_EQ(account->refusals(), 0u);
    EXPECT_GT(decoded.peakAllocated, 0u);
    EXPECT_LE(decoded.peakAllocated, charge.bytesHeld())
        << decoded.peakAllocated << " bytes allocated of a charge of " << charge.bytesHeld();
    EXPECT_EQ(decoded.idleAllocated, decoded.idlePooled);
    EXPECT_EQ(budget->bytesInUse(), charged);
    RecordProperty("allocated", std::to_string(decoded.peakAllocated));
    RecordProperty("charged", std::to_string(charge.bytesHeld()));
    RecordProperty("idle", std::to_string(decoded.idleAllocated));
}

INSTANTIATE_TEST_SUITE_P(Streams, RealStreamTable,
                         ::testing::Values(RealStream{"BPictures", "main"}, RealStream{"Slices", "slices"},
                                           RealStream{"Bench", "bench"}, RealStream{"Ultrafast8K", "ultrafast8k"},
                                           RealStream{"Default8K", "default8k"}, RealStream{"Slow8K", "slow8k"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One decoder given a stream and then another of a smaller picture, as a sender that changes its
// display's size does: idle after each, it counts what its pools hold, the first stream's pools
// going with the change, and its close gives everything back.
TEST(H264DecoderAccount, CountsWhatThePoolsHoldUntilTheGeometryChangesOrTheDecoderCloses)
{
    const H264Testing::TestStream& first = H264Testing::stream("bench");
    const H264Testing::TestStream& second = H264Testing::stream("main");
    auto budget = std::make_shared<H264PictureBudget>();
    const H264DeclaredPicture charge = H264DeclaredPicture::largestIn(first.bytes, first.bytes.size());
    // Charged as its owner charges a stream's first unit, before the decoder is made.
    budget->charge(1, charge, "the stream");
    auto account = std::make_shared<H264DecoderAccount>(budget, 1, "the decoder of display 1");
    auto watch = std::make_shared<PictureWatch>();
    Decoded before, after;
    {
        FFMPEGDecoder decoder(configFor(first, account), watch);
        decodeUnits(decoder, *watch, first.bytes, *budget, 1, before);
        // A key picture after the run: the decoder lets go of its references, and a sender whose
        // display stays still sends nothing more.
        decodeUnits(decoder, *watch, H264Testing::accessUnits(first.bytes).front(), *budget, 1, before);
        ASSERT_EQ(watch->width(), 1920);
        // More buffers than an idle decoder's pictures use: those of its references alone.
        EXPECT_GT(watch->pictures(), 2u);
        EXPECT_EQ(before.idleAllocated, before.idlePooled);
        decodeUnits(decoder, *watch, second.bytes, *budget, 1, after);
        ASSERT_EQ(watch->width(), 320);
        EXPECT_GE(after.pictures, 6u);
        EXPECT_EQ(after.idleAllocated, after.idlePooled);
        EXPECT_LT(after.idleAllocated, before.idlePooled / 10);
        EXPECT_EQ(before.fullFrameRequests + after.fullFrameRequests, 0u);
    }
    RecordProperty("idleFirst", std::to_string(before.idleAllocated));
    RecordProperty("idleSecond", std::to_string(after.idleAllocated));
    EXPECT_EQ(budget->allocatedBytes(), 0u);
    // The owner's charge stays until it is released.
    EXPECT_EQ(budget->bytesInUse(), charge.bytesHeld());
}

struct TwoReadingCase {
    const char* name;
    // The budget beyond the small picture the reader charges; 0 for the default budget.
    std::uint64_t room;
    bool decoded;
};

class TwoReadingTable : public ::testing::TestWithParam<TwoReadingCase> {};

// The budget's reader charges the 16x32 reading; the decoder decodes x264's 8K pictures from the
// other. Those are held at their real size where the decoder allocates them: counted while they
// fit, refused (the decoder asks for a full frame, the person is told once) when they do not.
TEST_P(TwoReadingTable, IsChargedOrRefusedAtTheSizeTheDecoderMakes)
{
    const TwoReadingCase& row = GetParam();
    const std::vector<std::uint8_t> set = H264Testing::twoReadingSet();
    ASSERT_EQ(set.size(), 4u + 19u);
    const std::uint8_t prevention[] = {0, 0, 3};
    ASSERT_EQ(std::search(set.begin(), set.end(), std::begin(prevention), std::end(prevention)) - set.begin(), 9);
    const H264SpsDemand reading = H264SpsReader::read(set.data() + 4, set.size() - 4);
    EXPECT_EQ(reading.codedWidth, 16u);
    EXPECT_EQ(reading.codedHeight, 32u);

    const H264Testing::TestStream& stream = H264Testing::stream("ultrafast8k");
    const std::vector<std::uint8_t> bytes = H264Testing::withSet(stream.bytes, set);
    const H264DeclaredPicture charged = H264DeclaredPicture::largestIn(bytes, bytes.size());
    ASSERT_EQ(charged.width, 16u);
    H264PictureBudget::Limits limits = H264PictureBudget::kLimits;
    if (row.room != 0)
        limits.maxBytes = charged.bytesHeld() + row.room;
    auto budget = std::make_shared<H264PictureBudget>(limits);
    // Charged as its owner charges a stream's first unit, before the decoder is made.
    budget->charge(1, charged, "the stream");
    std::vector<H264BudgetRefusal> told;
    auto account = std::make_shared<H264DecoderAccount>(
        budget, 1, "the decoder of display 1", [&told](const H264BudgetRefusal& refusal) { told.push_back(refusal); });
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    const Decoded decoded = decodeCharged(stream, bytes, budget, 1, account);
    if (row.decoded) {
        ASSERT_GE(decoded.pictures, 1u);
        EXPECT_EQ(decoded.width, 7680u);
        EXPECT_EQ(decoded.height, 4320u);
        // Beside each picture handed out the budget counts at least that picture.
        EXPECT_GE(decoded.leastMargin, 0);
        EXPECT_TRUE(told.empty());
    } else {
        EXPECT_EQ(decoded.pictures, 0u);
        EXPECT_LE(budget->bytesInUse(), limits.maxBytes);
        // A refused picture makes none of its buffers, though some would fit.
        EXPECT_EQ(decoded.idleAllocated, 0u);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().picture().width, 7680u);
        EXPECT_EQ(told.front().picture().height, 4320u);
        EXPECT_EQ(told.front().budgetBytes(), limits.maxBytes);
        EXPECT_EQ(log.linesWith("picture refused").size(), 1u);
        EXPECT_GE(account->refusals(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, TwoReadingTable,
                         ::testing::Values(TwoReadingCase{"ChargedWhereItFits", 0, true},
                                           TwoReadingCase{"RefusedPastTheBudget", 64u << 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

H264DeclaredPicture display(std::uint32_t width, std::uint32_t height)
{
    H264DeclaredPicture picture = H264DeclaredPicture::ofSize(width, height);
    picture.referenceFrames = 1;
    return picture;
}

// An account counts beyond its decoder's charge only, follows its decoder from the reservation to
// the charge and into retirement, and refuses a picture that does not fit beside the others.
TEST(H264PictureBudget, ADecodersPicturesCountBeyondItsChargeWhereverItIs)
{
    const H264DeclaredPicture small = display(1920, 1088), large = display(7680, 4320);
    auto budget = std::make_shared<H264PictureBudget>(H264PictureBudget::Limits{4, 2 * large.bytesHeld()});
    budget->charge(1, small, "first");
    const H264PictureBudget::Account first = budget->openAccount(1);
    budget->holdPictures(first, small, small.bytesHeld() / 2, "first's decoder");
    EXPECT_EQ(budget->bytesInUse(), small.bytesHeld()) << "within the charge, nothing more";
    budget->holdPictures(first, small, small.bytesHeld(), "first's decoder");
    EXPECT_EQ(budget->bytesInUse(), small.bytesHeld() * 3 / 2);
    EXPECT_THROW(budget->holdPictures(first, large, 2 * large.bytesHeld(), "first's decoder"), H264BudgetRefusal);
    EXPECT_EQ(budget->allocatedBytes(), small.bytesHeld() * 3 / 2);

    // A restart: the new decoder's account is the reservation's until it takes over; the old one's
    // pictures count with its ticket until they go.
    budget->reserve(1, small, "first restarted");
    const H264PictureBudget::Account second = budget->openAccount(1);
    const H264PictureBudget::Retired ticket = budget->retire(1);
    budget->commit(1);
    budget->holdPictures(second, small, small.bytesHeld() / 4, "second's decoder");
    EXPECT_EQ(budget->bytesInUse(), small.bytesHeld() * 3 / 2 + small.bytesHeld());
    budget->releasePictures(first, small.bytesHeld());
    EXPECT_EQ(budget->bytesInUse(), 2 * small.bytesHeld());
    budget->closeAccount(first);
    budget->releaseRetired(ticket);
    EXPECT_EQ(budget->bytesInUse(), small.bytesHeld());

    // A decoder whose owner holds no charge holds no picture.
    budget->release(1);
    EXPECT_THROW(budget->holdPictures(second, small, 1, "second's decoder"), H264BudgetRefusal);
    budget->closeAccount(second);
    EXPECT_EQ(budget->allocatedBytes(), 0u);
    EXPECT_EQ(budget->bytesInUse(), 0u);
}

// A unit that reaches a restarted decoder before it takes over charges its set to it: the commit
// keeps the costlier charge instead of the stream's declared size.
TEST(H264PictureBudget, ACommitKeepsWhatTheNewDecoderWasAskedForBeforeIt)
{
    const H264DeclaredPicture declared = display(1920, 1080), set = display(7680, 4320);
    H264PictureBudget budget;
    budget.charge(1, set, "the old decoder");
    budget.reserve(1, declared, "the restarted stream");
    const H264PictureBudget::Retired ticket = budget.retire(1);
    budget.charge(1, set, "a unit of the restarted stream");
    budget.commit(1);
    budget.releaseRetired(ticket);
    EXPECT_EQ(budget.bytesInUse(), set.bytesHeld());
    // Without such a unit, the declared size is the new decoder's charge.
    budget.reserve(1, declared, "restarted again");
    budget.releaseRetired(budget.retire(1));
    budget.commit(1);
    EXPECT_EQ(budget.bytesInUse(), declared.bytesHeld());
}

} // namespace
