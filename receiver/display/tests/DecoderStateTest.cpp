// The decoder state with a real threaded decoder and a real primary surface: legacy payloads of
// every codec decoded into the surface, hostile rectangles and copies, whole images of every
// length, batch ends that cannot complete, and disconnects and resizes while jobs are queued.
#include "receiver/display/DecoderState.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/ResolutionState.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/SurfaceRenderState.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/Surfaces/IRenderResource.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

using namespace Receiver;
using namespace Receiver::Testing;
using LegacyDecoderTesting::desktopPicture;
using LegacyDecoderTesting::encodeUpdate;
using LegacyDecoderTesting::Picture;
using LegacyProtocol::ImageCodec;
using Utilities::Testing::LogCapture;

namespace {

// What a pixel holds while nothing has been drawn on it, top byte included. Comparisons with it
// use the whole word, while those with decoded colours mask the top byte off.
constexpr uint32_t kBlack = 0xFF000000u;
// Long enough for any sanitizer build on a loaded machine; a correct run never waits for it.
constexpr auto kNoHang = std::chrono::seconds(60);

// Puts a real DecoderState and a real resolution state among fake neighbours. The render state
// comes first in the list because the decoder installs its overlays there while the model is still
// being built.
class DecoderStateTest : public ::testing::Test {
protected:
    // The stall limit is how long a batch end waits for missing operations before giving up. It
    // has to stay well below kNoHang, or a batch that gives up as intended would be taken for a
    // hang.
    explicit DecoderStateTest(std::chrono::milliseconds stallLimit = std::chrono::milliseconds(10000))
    {
        // Set before the model is built, because the components receive the session in their
        // constructors.
        session.maxThreads = 4;
        model = std::make_unique<DisplayModel>(
            session,
            std::vector<DisplayModel::ComponentMaker>{
                [this](IDisplaySession&, IDisplayModel* m) {
                    // The model owns the component; render is a borrowed pointer that is valid
                    // only as long as the model lives.
                    render = new SurfaceRenderState(m, renderer);
                    return render;
                },
                [](IDisplaySession&, IDisplayModel* m) { return new FakeFloorControlState(m, nullptr, "floor"); },
                [stallLimit](IDisplaySession& s, IDisplayModel* m) { return new DecoderState(m, s, stallLimit); },
                DisplayModel::makeResolutionState,
                [](IDisplaySession&, IDisplayModel* m) { return new FakeInputState(m, nullptr, "input"); },
                [](IDisplaySession&, IDisplayModel* m) { return new FakeTabletState(m, nullptr, "tablet"); },
            });
    }

    // The unchecked cast relies on the maker list above installing a DecoderState for this
    // interface.
    DecoderState& decoder() { return static_cast<DecoderState&>(model->getComponent<IDecoderState>()); }
    IResolutionState& resolution() { return model->getComponent<IResolutionState>(); }

    // The size is set before onConnect, so the tests can read a surface of width x height as soon
    // as this returns. The session already reports itself connected when the components are told.
    // It may be called again after a disconnect, on the same model.
    void connect(int width, int height)
    {
        model->initialize(nullptr);
        resolution().setResolution(width, height, false);
        session.connected = true;
        model->onConnect();
    }

    // Needs a connected model, as there is no surface otherwise. The stride counts pixels, not
    // bytes, which is why it can index an array of 32-bit words directly.
    uint32_t pixel(uint32_t x, uint32_t y)
    {
        auto surface = decoder().getPrimarySurface();
        const auto* bits = reinterpret_cast<const uint32_t*>(surface->getBits());
        return bits[size_t(y) * surface->getPixelStride() + x];
    }

    // Pixels of the surface that are not opaque black outside (x, y, w, h).
    size_t changedOutside(int x, int y, int w, int h)
    {
        const auto attributes = decoder().getPrimarySurface()->getAttributes();
        size_t changed = 0;
        for (uint32_t row = 0; row < attributes.height; ++row)
            for (uint32_t column = 0; column < attributes.width; ++column) {
                // The casts to int keep a negative x or y from turning into a huge unsigned
                // number. With a width and height of 0 no pixel is inside, so changedOutside(0, 0,
                // 0, 0) examines the whole surface.
                const bool inside = int(column) >= x && int(column) < x + w && int(row) >= y && int(row) < y + h;
                if (!inside && pixel(column, row) != kBlack)
                    ++changed;
            }
        return changed;
    }

    // Ends the batch on another thread, as an Ice thread would, so that a hang fails the test.
    bool endBatch(int count)
    {
        // The count is the number of operations the batch announces. Decodes, copies and dropped
        // rectangles each count as one towards it.
        auto done = std::async(std::launch::async, [this, count] { decoder().endImageUpdate(count); });
        return done.wait_for(kNoHang) == std::future_status::ready;
    }

    // Members are destroyed in reverse order, so the model and its decoder go first, while the
    // session and the renderer they use still exist.
    FakeReceiverSession session;
    std::shared_ptr<SurfaceRenderer> renderer = std::make_shared<SurfaceRenderer>();
    SurfaceRenderState* render = nullptr;
    std::unique_ptr<DisplayModel> model;
};

// Peak signal-to-noise ratio in decibels over the three low bytes of each pixel; the top byte is
// ignored. Higher means closer to the source.
double psnr(const Picture& source, uint32_t width, uint32_t height,
            const std::function<uint32_t(uint32_t, uint32_t)>& at)
{
    double error = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int shift = 0; shift <= 16; shift += 8) {
                // The shift binds tighter than the mask, so this moves a channel down and then
                // isolates it. Both values are made int so that the difference can be negative.
                const int a = int(source.at(x, y) >> shift & 0xFF), b = int(at(x, y) >> shift & 0xFF);
                error += (a - b) * (a - b);
            }
    // Identical pictures would divide by zero, so they score a fixed 1000. Starting the product
    // with a double keeps it from overflowing 32 bits. A mean squared error of about 65, roughly 8
    // levels per channel, gives 30 dB.
    return error == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 * 3 * width * height / error);
}

class DecoderStatePayloads : public DecoderStateTest, public ::testing::WithParamInterface<ImageCodec> {};
} // namespace

TEST_P(DecoderStatePayloads, TilesOfARealUpdateFillThePrimarySurfaceAndTheBatchEndShowsIt)
{
    constexpr uint32_t kWidth = 160, kHeight = 96, kTile = 32;
    const ImageCodec codec = GetParam();
    const Picture source = desktopPicture(kWidth, kHeight);
    connect(kWidth, kHeight);
    QSignalSpy updated(&decoder(), &IDecoderState::signalImageUpdated);

    // Counts the tiles as they are sent: 5 across and 3 down, 15 in all, which is what the batch
    // end must announce.
    int count = 0;
    for (uint32_t y = 0; y < kHeight; y += kTile)
        for (uint32_t x = 0; x < kWidth; x += kTile, ++count) {
            // The payload dies at the end of each pass, possibly before a worker reaches its job,
            // so the test relies on decodeUpdate not needing the caller's buffer after it returns.
            const auto payload = encodeUpdate(codec, source, x, y, kTile, kTile);
            decoder().decodeUpdate(codec, int(x), int(y), int(kTile), int(kTile), payload.data(), int(payload.size()));
        }
    // Holds from the first update until the batch ends, even if the workers have already finished
    // all the tiles.
    EXPECT_TRUE(decoder().isDecoding());
    ASSERT_TRUE(endBatch(count));

    EXPECT_FALSE(decoder().isDecoding());
    EXPECT_EQ(decoder().getModifyUpdates(), 0);
    // The request count, the signal and the render belong to the batch, not to the tile: 15 tiles
    // yield one of each.
    EXPECT_EQ(session.imageRequestDecrements, 1);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(renderer->batchRenders, 1);
    EXPECT_EQ(renderer->getLastFrame(), decoder().getPrimarySurface());
    // These two codecs must reproduce each colour exactly. The others only have to come close, so
    // they are judged by their signal-to-noise ratio.
    const bool lossless = codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
    if (lossless) {
        // ASSERT stops at the first wrong pixel; with EXPECT a broken codec could report 15360 of
        // them.
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(pixel(x, y) & 0xFFFFFFu, source.at(x, y) & 0xFFFFFFu) << x << "," << y;
    } else {
        EXPECT_GT(psnr(source, kWidth, kHeight, [this](uint32_t x, uint32_t y) { return pixel(x, y); }), 30.0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, DecoderStatePayloads,
                         ::testing::Values(LegacyProtocol::RAW, LegacyProtocol::Tavix2, LegacyProtocol::Tavix3,
                                           LegacyProtocol::JPEGLS1),
                         [](const ::testing::TestParamInfo<ImageCodec>& info) {
                             return std::string(Cxx::getParser<ImageCodec>().toString(info.param));
                         });

namespace {

// The applied flag tells whether the rectangle fits the surface and must therefore be drawn.
struct HostileRect {
    const char* name;
    int x, y, width, height;
    bool applied;
};

class DecoderStateRects : public DecoderStateTest, public ::testing::WithParamInterface<HostileRect> {};

} // namespace

// The surface is 64x48; a 16x16 RAW payload is always sent, so only the rectangle decides.
TEST_P(DecoderStateRects, ARectangleOutsideThePrimarySurfaceIsCountedAndNotDecoded)
{
    const HostileRect rect = GetParam();
    connect(64, 48);
    // One colour throughout, so a single pixel is enough to tell whether the payload was drawn.
    const Picture source(16, 16, 0x00336699u);
    const auto payload = encodeUpdate(LegacyProtocol::RAW, source, 0, 0, 16, 16);
    LogCapture log(Utilities::Log::WARN);

    decoder().decodeUpdate(LegacyProtocol::RAW, rect.x, rect.y, rect.width, rect.height, payload.data(),
                           int(payload.size()));
    ASSERT_TRUE(endBatch(1)) << "the dropped rectangle must still count";

    EXPECT_EQ(session.imageRequestDecrements, 1);
    if (rect.applied) {
        EXPECT_EQ(pixel(uint32_t(rect.x), uint32_t(rect.y)) & 0xFFFFFFu, 0x336699u);
        EXPECT_EQ(changedOutside(rect.x, rect.y, rect.width, rect.height), 0u);
    } else {
        // The empty rectangle excludes nothing: no pixel of the surface may have changed.
        EXPECT_EQ(changedOutside(0, 0, 0, 0), 0u);
        EXPECT_TRUE(log.anyLineHolds("does not fit the primary surface 64x48")) << rect.name;
    }
}

// The corner row touches both edges exactly, 48 + 16 = 64 and 32 + 16 = 48, while 49 + 16 = 65 is
// one column too many. INT_MAX - 4 + 16 does not fit an int, so a bounds check that adds before
// comparing could take such a rectangle for one that fits.
INSTANTIATE_TEST_SUITE_P(Table, DecoderStateRects,
                         ::testing::Values(HostileRect{"BottomRightCorner", 48, 32, 16, 16, true},
                                           HostileRect{"NegativeX", -1, 0, 16, 16, false},
                                           HostileRect{"NegativeY", 0, -8, 16, 16, false},
                                           HostileRect{"PastTheRightEdge", 49, 0, 16, 16, false},
                                           HostileRect{"PastTheBottomEdge", 0, 33, 16, 16, false},
                                           HostileRect{"XPlusWidthWraps", INT_MAX - 4, 0, 16, 16, false},
                                           HostileRect{"YPlusHeightWraps", 0, INT_MAX - 4, 16, 16, false},
                                           HostileRect{"WidthWrapsToTheLeft", 32, 0, INT_MIN + 8, 16, false},
                                           HostileRect{"HugeBoth", 0, 0, INT_MAX, INT_MAX, false},
                                           HostileRect{"NegativeHeight", 0, 16, 16, -16, false},
                                           HostileRect{"ZeroWidth", 0, 0, 0, 16, false}),
                         [](const ::testing::TestParamInfo<HostileRect>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DecoderStateTest, CopiesMovePixelsInsideTheSurfaceAndHostileOnesAreCountedOnly)
{
    connect(64, 48);
    const Picture source(8, 8, 0x00112233u);
    const auto payload = encodeUpdate(LegacyProtocol::RAW, source, 0, 0, 8, 8);
    decoder().decodeUpdate(LegacyProtocol::RAW, 0, 0, 8, 8, payload.data(), int(payload.size()));
    // Ends the first batch so that the source pixels are in place before they are copied, and so
    // that the copies below are counted on their own.
    ASSERT_TRUE(endBatch(1));

    LogCapture log(Utilities::Log::WARN);
    // The arguments are the destination corner, the size and then the source corner. Only this
    // copy fits. The next ones fail on a negative destination, a source reaching column 68 of 64,
    // a negative source row and a negative width.
    decoder().performCopy(40, 30, 8, 8, 0, 0);
    decoder().performCopy(-8, 0, 8, 8, 0, 0);
    decoder().performCopy(0, 0, 8, 8, 60, 0);
    decoder().performCopy(0, 0, 8, 8, 0, -1);
    decoder().performCopy(10, 10, -8, 8, 0, 0);
    // Refused copies are counted at once like the good one. The sender includes them in its total,
    // so leaving them out would keep the batch from completing.
    EXPECT_EQ(decoder().getCopyUpdates(), 5);
    EXPECT_EQ(session.syncs, 5);
    ASSERT_TRUE(endBatch(5));

    EXPECT_EQ(decoder().getCopyUpdates(), 0);
    EXPECT_EQ(pixel(40, 30) & 0xFFFFFFu, 0x112233u);
    // The copy covers columns 40 to 47 and rows 30 to 37, so this is its last pixel and (48, 38)
    // lies just beyond its corner.
    EXPECT_EQ(pixel(47, 37) & 0xFFFFFFu, 0x112233u);
    EXPECT_EQ(pixel(48, 38), kBlack);
    EXPECT_EQ(log.linesWith("does not fit the primary surface").size(), 4u);
}

TEST_F(DecoderStateTest, UpdatesBeforeConnectAreDroppedWithALogLineAndTheBitmapNeedsASurface)
{
    LogCapture log(Utilities::Log::WARN);
    const Picture source(8, 8, 0x00112233u);
    const auto payload = encodeUpdate(LegacyProtocol::RAW, source, 0, 0, 8, 8);
    decoder().decodeUpdate(LegacyProtocol::RAW, 0, 0, 8, 8, payload.data(), int(payload.size()));
    decoder().endImageUpdate(1);

    EXPECT_TRUE(log.anyLineHolds("no primary surface (not connected)"));
    // A batch end without a surface does not answer an image request, so the session's count stays
    // as it was.
    EXPECT_EQ(session.imageRequestDecrements, 0);
    EXPECT_EQ(decoder().getPrimarySurface(), nullptr);
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too. FAIL
    // returns from the test and throws nothing for the handler to catch.
    try {
        decoder().getPrimarySurfaceAsBitmap(0, 0, 8, 8);
        FAIL() << "no exception";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Display buffer not yet initialized");
    }
}

TEST_F(DecoderStateTest, TheFirstImageHidesTheConnectingOverlayAndBothOverlaysAreInstalled)
{
    // Both are installed while the model is being built, before any connection, and in this order.
    EXPECT_EQ(render->overlays, (std::vector<std::string>{"Colorizer", "Connecting"}));
    connect(16, 16);
    ASSERT_TRUE(endBatch(0));
    EXPECT_EQ(renderer->batchRenders, 1) << "a batch of no operations ends at once and renders";
}

namespace {

struct WholeImage {
    const char* name;
    int64_t length;      // bytes handed over; the buffer holds exactly these
    uint32_t rowPadding; // source bytes after each row of pixels
    bool applied;
};

class DecoderStateWholeImages : public DecoderStateTest, public ::testing::WithParamInterface<WholeImage> {};

} // namespace

// The buffer is exactly `length` bytes, so the address sanitizer sees any read past it.
TEST_P(DecoderStateWholeImages, AWholeImageIsReadWithinItsLength)
{
    const WholeImage image = GetParam();
    constexpr uint32_t kWidth = 20, kHeight = 10;
    connect(kWidth, kHeight);
    // With the same value in all bytes, an applied image gives the same pixel word wherever its
    // rows start, so the checks do not depend on padding. For the empty row data() may be null.
    std::vector<uint8_t> bytes(size_t(image.length), 0x7F);
    LogCapture log(Utilities::Log::ERROR);

    decoder().updatePrimarySurface(bytes.data(), int(image.length));

    if (image.applied) {
        EXPECT_EQ(pixel(0, 0), 0x7F7F7F7Fu);
        EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x7F7F7F7Fu);
        // A whole image is shown by the call itself; no batch end follows it.
        EXPECT_EQ(renderer->batchRenders, 1);
    } else {
        EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), kBlack);
        EXPECT_TRUE(log.anyLineHolds("is less than the 800 bytes of the surface 20x10")) << image.name;
    }
}

// A surface of 20 x 10 pixels at 4 bytes each needs 800 bytes. 1000 bytes make rows of 100, 80 of
// pixels and 20 of padding. Extra length is accepted, but a single missing byte rejects the image.
INSTANTIATE_TEST_SUITE_P(Table, DecoderStateWholeImages,
                         ::testing::Values(WholeImage{"Exact", 800, 0, true}, WholeImage{"PaddedRows", 1000, 20, true},
                                           WholeImage{"LongerThanTheSurface", 4000, 0, true},
                                           WholeImage{"OneByteShort", 799, 0, false},
                                           WholeImage{"HalfAnImage", 400, 0, false}, WholeImage{"Empty", 0, 0, false}),
                         [](const ::testing::TestParamInfo<WholeImage>& info) { return std::string(info.param.name); });

namespace {

// A short limit, so that a batch which can never complete gives up after 300 ms and not after the
// default 10 seconds.
class DecoderStateShortStall : public DecoderStateTest {
protected:
    DecoderStateShortStall() : DecoderStateTest(std::chrono::milliseconds(300)) {}
};

} // namespace

TEST_F(DecoderStateShortStall, ABatchAnnouncingMoreThanItSentGivesUpInsteadOfHoldingTheIceThread)
{
    connect(32, 32);
    LogCapture log(Utilities::Log::WARN);
    const Picture source(8, 8, 0x00112233u);
    const auto payload = encodeUpdate(LegacyProtocol::RAW, source, 0, 0, 8, 8);
    decoder().decodeUpdate(LegacyProtocol::RAW, 0, 0, 8, 8, payload.data(), int(payload.size()));

    // Only one operation was sent, so the other 999 never arrive and the wait can end only through
    // the stall limit.
    ASSERT_TRUE(endBatch(1000));
    EXPECT_TRUE(log.anyLineHolds("gave up on the batch: 1 of 1000 operations finished"));
    EXPECT_EQ(renderer->batchRenders, 1) << "what arrived is shown";

    // The next batch counts afresh.
    decoder().decodeUpdate(LegacyProtocol::RAW, 8, 8, 8, 8, payload.data(), int(payload.size()));
    ASSERT_TRUE(endBatch(1));
    EXPECT_EQ(pixel(8, 8) & 0xFFFFFFu, 0x112233u);
    // The batch that gave up has answered its image request as well, so the two batches make two
    // decrements.
    EXPECT_EQ(session.imageRequestDecrements, 2);
}

TEST_F(DecoderStateTest, ADisconnectEndsAWaitingBatchWithoutRendering)
{
    connect(32, 32);
    // Nothing was sent, so the five operations cannot finish. The thread may reach its wait before
    // or after the disconnect below; the expected results are the same either way, since a batch
    // end without a surface renders nothing.
    auto done = std::async(std::launch::async, [this] { decoder().endImageUpdate(5); });
    session.connected = false;
    model->onDisconnect();
    ASSERT_EQ(done.wait_for(kNoHang), std::future_status::ready);
    // Tells the disconnect apart from the stall limit: a batch that gives up by timeout still
    // renders what arrived.
    EXPECT_EQ(renderer->batchRenders, 0);
    EXPECT_EQ(session.imageRequestDecrements, 0);
    EXPECT_EQ(decoder().getPrimarySurface(), nullptr);
}

namespace {

// Feeds JPEG-LS strips of the top-left 512x384 of a large surface from an Ice-like thread until
// told to stop (they fit before and after the resize); the job queue fills, so the feeder spends
// most of its time waiting for room.
struct Feeder {
    static constexpr uint32_t kWidth = 512, kHeight = 384, kStrip = 16;
    std::vector<std::vector<uint8_t>> payloads;
    std::atomic<bool> stop{false};
    // Raised after decodeUpdate returns, so a growing number shows that the calls are not stuck
    // waiting for room in the queue.
    std::atomic<int> sent{0};

    Feeder()
    {
        const Picture source = desktopPicture(kWidth, kHeight);
        // Cuts the picture into 384 / 16 = 24 strips, stored from top to bottom so that the index
        // of a payload also gives its row. They are not changed afterwards, so the feeding thread
        // reads them without a lock.
        for (uint32_t y = 0; y < kHeight; y += kStrip)
            payloads.push_back(encodeUpdate(LegacyProtocol::JPEGLS1, source, 0, y, kWidth, kStrip));
    }

    void run(DecoderState& decoder)
    {
        for (int i = 0; !stop; ++i) {
            const auto& payload = payloads[size_t(i) % payloads.size()];
            // The strips repeat in a cycle: pass 25 uses payload 25 % 24 = 1, which belongs at y =
            // 16.
            const int y = int((size_t(i) % payloads.size()) * kStrip);
            decoder.decodeUpdate(LegacyProtocol::JPEGLS1, 0, y, int(kWidth), int(kStrip), payload.data(),
                                 int(payload.size()));
            ++sent;
        }
    }
};

} // namespace

// The assertions cover only sizes and progress. A job that writes into released pixels is left for
// the address sanitizer to report, so the test is most useful in such a build.
TEST_F(DecoderStateTest, DisconnectAndResizeWhileJobsAreQueuedLeaveNoJobWritingIntoFreedPixels)
{
    Feeder feeder;
    // Repeated rounds also check that the same model can connect again after being disconnected
    // with work in its queue.
    for (int round = 0; round < 3; ++round) {
        connect(1024, 768);
        feeder.stop = false;
        feeder.sent = 0;
        std::thread ice([&] { feeder.run(decoder()); });
        // Jobs are waiting for a worker when the pixels are replaced.
        while (decoder().queuedJobs() < 100)
            std::this_thread::yield();
        // A smaller surface replaces the pixels the queued jobs were given.
        resolution().setResolution(512, 384, true);
        // The new surface must already be in place when setResolution returns, even though the
        // feeder keeps sending.
        EXPECT_EQ(decoder().getPrimarySurface()->getAttributes().width, 512u);
        const int atResize = feeder.sent;
        // Waits for fresh updates after the resize and for a filled queue, so that the disconnect
        // also meets waiting jobs.
        while (feeder.sent < atResize + 100 || decoder().queuedJobs() < 50)
            std::this_thread::yield();
        session.connected = false;
        model->onDisconnect();
        const int atDisconnect = feeder.sent;
        // The feeder must get on after the disconnect: a call waiting for room has to be released,
        // and later ones have to be dropped without blocking. Otherwise this loop would not end.
        while (feeder.sent < atDisconnect + 50)
            std::this_thread::yield();
        feeder.stop = true;
        // The thread uses the feeder and the decoder by reference, so it has to finish before the
        // next round resets the one and reconnects the other.
        ice.join();
        EXPECT_EQ(decoder().getPrimarySurface(), nullptr);
    }
}

TEST_F(DecoderStateTest, WholeImagesOnAnIceThreadAndResizesOnAnotherNeverWaitForEachOther)
{
    connect(64, 48);
    // 12288 bytes fill the 64 x 48 surface exactly and are more than the 3072 of the 32 x 24 one,
    // so no image is refused for its length, whichever size is current.
    std::vector<uint8_t> image(64 * 48 * 4, 0x40);
    std::atomic<bool> stop{false};
    auto ice = std::async(std::launch::async, [&] {
        while (!stop)
            decoder().updatePrimarySurface(image.data(), int(image.size()));
    });
    auto ui = std::async(std::launch::async, [&] {
        // Even passes shrink the surface and odd ones restore it, so each call really changes the
        // size.
        for (int i = 0; i < 300; ++i)
            resolution().setResolution(i % 2 ? 64 : 32, i % 2 ? 48 : 24, true);
    });
    // EXPECT and not ASSERT: leaving the test here with stop unset would make the destructor of
    // ice wait for a loop that never ends.
    EXPECT_EQ(ui.wait_for(kNoHang), std::future_status::ready);
    stop = true;
    EXPECT_EQ(ice.wait_for(kNoHang), std::future_status::ready);
}
