// The DisplayStream receiving side over fakes of the legacy receiver: the router's units byte by
// byte, the codec choice, pacing and settings of the feedback controller, the pipeline manager's
// rebuilds and the client protocol's connect.
#include "Extensions/Kinetra/DisplayStream/DisplayStreamClientProtocol.h"
#include "Extensions/Kinetra/DisplayStream/DisplayStreamFeedbackController.h"
#include "Extensions/Kinetra/DisplayStream/DisplayStreamPipelineManager.h"
#include "Extensions/Kinetra/DisplayStream/ReceiverVideoRouter.h"
#include "Extensions/Kinetra/DisplayStream/testing/FakeLegacyReceiver.h"

#include "Extensions/Kinetra/DecodePipeline/IVideoSink.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace DisplayStreamTesting;
using DisplayStream::DisplayStreamClientProtocol;
using DisplayStream::DisplayStreamFeedbackController;
using DisplayStream::DisplayStreamPipelineManager;
using DisplayStream::ReceiverVideoRouter;
using LegacyProtocol::ImageCodec;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Utilities::Testing::LogCapture;

namespace {

// A manager whose units are kept instead of decoded.
class RecordingManager : public DisplayStreamPipelineManager {
public:
    using DisplayStreamPipelineManager::DisplayStreamPipelineManager;
    // Replaces decoding, so a unit's bytes can be compared as the router built them. Nothing is
    // decoded from these units and no frame comes of them.
    void videoUpdate(DecoderData&& data) const override
    {
        std::lock_guard<std::mutex> lock(m_unitsMutex);
        units.push_back(std::move(data));
    }
    // Mutable because videoUpdate is const in the base class, and so is the mutex that guards the
    // list.
    mutable std::vector<DecoderData> units;

private:
    mutable std::mutex m_unitsMutex;
};

// Supplies the connection, compositor and receiver system a manager needs. A test sets properties
// and sender switches first, makes the manager, pushes units through router() and reads the
// reaction from sender(), the compositor or the property values.
class DisplayStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys have to be registered before a test writes them with set() and before a manager
        // reads its settings.
        DisplayStream::registerProperties(m_properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode(1)});
        // The built-in decoders read their thread settings from the connection's set, as the host's.
        VideoComponents::registerComponentProperties(m_properties);
        m_compositor->formats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    }
    void TearDown() override { VideoComponents::resetRegistry(); }

    void set(const std::string& key, const std::string& value)
    {
        m_properties->setPropertyValue(key, value, Utilities::IProperty::CODE);
    }
    std::string value(const std::string& key) { return m_properties->getPropertyValue(key); }
    // Looks through m_system at each call, so after a test replaces the system this names the new
    // sender with empty records.
    FakeSender& sender() { return *m_system->sender; }
    // The constructor does the whole start: when this returns, the codec has been set on the
    // sender, the settings handed over and the first requests sent. Settings and switches meant
    // for the start must therefore be in place before the call. The manager is given the address
    // of m_connection, which outlives managers local to a test.
    template <typename T = DisplayStreamPipelineManager> std::unique_ptr<T> makeManager()
    {
        return std::make_unique<T>(&m_connection, m_compositor, m_system);
    }
    // Null when no living manager has a router installed, since the service holds it weakly.
    std::shared_ptr<IReceiverVideoRouter> router() { return m_system->service.videoRouter(); }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    // Declared after m_properties because it is initialised from it; members are initialised in
    // the order of declaration.
    PropertyConnection m_connection{m_properties};
    std::shared_ptr<SceneCompositor> m_compositor = std::make_shared<SceneCompositor>();
    std::shared_ptr<FakeReceiverSystem> m_system = std::make_shared<FakeReceiverSystem>();
};

// Takes int so that a list such as {0xFE, 0xFF} needs no cast at each element; a value keeps its
// low 8 bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A unit carries one byte of the codec id, so the wider ids are cut to that byte before they are
// compared.
std::uint8_t low(std::uint64_t id)
{
    return static_cast<std::uint8_t>(id & 0xFF);
}

} // namespace

TEST_F(DisplayStreamTest, RouterUnitsAreByteExact)
{
    // With a single codec on offer the agreed one is certain to be Tavix2, the codec the image
    // update below names.
    sender().supported = {ImageCodec::Tavix2};
    auto manager = makeManager<RecordingManager>();
    const auto route = router();
    ASSERT_NE(route, nullptr);

    // The copy's rectangle is where it lands; the payload is the decoder's order: destination,
    // size, source.
    route->putCopy(10, 20, 30, 40, 50, 60);
    route->putImageUpdate(ImageCodec::Tavix2, -2, 3, 64, 32, {1, 2, 3});
    const auto before = std::chrono::steady_clock::now().time_since_epoch();
    route->endImageUpdate(2);
    const auto after = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(manager->units.size(), 3u);

    const DecoderData& copy = manager->units[0];
    EXPECT_EQ(copy.codec, low(ReceiverVideoRouter::moveCodecId()));
    // Side data of a payload unit is 20 bytes: four zero bytes, then left, top, width and height
    // as 32-bit little-endian numbers. For putCopy(10, 20, 30, 40, 50, 60) that gives 50, 60, 30,
    // 40, so the last two arguments are the destination and the first two, the source, appear only
    // in the payload.
    EXPECT_EQ(copy.sideData, bytes({0, 0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}));
    // Six 16-bit little-endian numbers: 0x32 and 0x3C are the destination 50, 60, 0x1E and 0x28
    // the size 30, 40, and 0x0A and 0x14 the source 10, 20.
    EXPECT_EQ(copy.data, bytes({0x32, 0, 0x3C, 0, 0x1E, 0, 0x28, 0, 0x0A, 0, 0x14, 0}));

    const DecoderData& image = manager->units[1];
    EXPECT_EQ(image.codec, low(ReceiverVideoRouter::codecId(ImageCodec::Tavix2)));
    // The left edge of -2 stays signed: in 32-bit two's complement it is 0xFFFFFFFE, written low
    // byte first. An update that starts outside the display is passed on with its position
    // unchanged.
    EXPECT_EQ(image.sideData, bytes({0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 64, 0, 0, 0, 32, 0, 0, 0}));
    EXPECT_EQ(image.data, bytes({1, 2, 3}));

    const DecoderData& end = manager->units[2];
    EXPECT_EQ(end.codec, low(ReceiverVideoRouter::codecId(ImageCodec::Tavix2)));
    // The end unit is longer than a payload unit: 24 bytes of header followed by an 8-byte time
    // stamp. This is fatal on a mismatch because the reads below index into the data.
    ASSERT_EQ(end.sideData.size(), 32u);
    // The first byte tells the units apart: 1 here, 0 in the copy and image units above.
    EXPECT_EQ(end.sideData[0], 1);
    EXPECT_EQ(std::vector<std::uint8_t>(end.sideData.begin() + 1, end.sideData.begin() + 24),
              std::vector<std::uint8_t>(23, 0));
    EXPECT_TRUE(end.data.empty());
    // The stamp is the low 32 bits of the steady clock's nanoseconds, signed and widened.
    std::int64_t stamp = 0;
    // Copied rather than read through a cast pointer, which would break the aliasing rules and
    // might be misaligned.
    std::memcpy(&stamp, end.sideData.data() + 24, sizeof stamp);
    EXPECT_GE(stamp, std::int64_t(INT32_MIN));
    EXPECT_LE(stamp, std::int64_t(INT32_MAX));
    const auto nanoseconds = [](auto time) {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    };
    // Subtracting in 32 unsigned bits stays right when the low half of the clock wraps, which
    // happens about every 4.3 seconds. If the low bits are 0xFFFFFFF0 before and 0x10 in the
    // stamp, the difference is 0x20, or 32 nanoseconds; comparing the two values directly would
    // fail there.
    const std::uint32_t sinceBefore =
        static_cast<std::uint32_t>(stamp) - static_cast<std::uint32_t>(nanoseconds(before));
    // The clock was read on both sides of endImageUpdate, so the stamp can lie no further from the
    // first reading than the second does.
    EXPECT_LE(sinceBefore, nanoseconds(after) - nanoseconds(before));
}

TEST_F(DisplayStreamTest, CodecIdsAreTheDecodersRegistryKeys)
{
    // The built-in decoder tells move units apart by this byte.
    EXPECT_NE(low(ReceiverVideoRouter::moveCodecId()), low(ReceiverVideoRouter::codecId(ImageCodec::Tavix2)));
    // The description is filled in by hand, so codecId is checked against a key computed
    // independently of the router. If the two differed, units would name a codec no decoder is
    // registered under.
    CodecInformation jpegls;
    jpegls.name = "JPEGLS1";
    jpegls.lossless = true;
    EXPECT_EQ(ReceiverVideoRouter::codecId(ImageCodec::JPEGLS1), codecKey(jpegls));
}

// The sender changes codec only while no pipeline of it runs: an update naming another codec is
// taken as the agreed one, and the pipeline stays.
TEST_F(DisplayStreamTest, UnitNamingAnotherCodecCarriesTheAgreedOne)
{
    // Makes Tavix2 the agreed codec, so the RAW update below names one that was not agreed.
    sender().supported = {ImageCodec::Tavix2};
    auto manager = makeManager<RecordingManager>();
    const auto firstSink = manager->sink();
    router()->putImageUpdate(ImageCodec::RAW, 0, 0, 1, 1, {1, 2, 3, 4});
    router()->endImageUpdate(1);
    EXPECT_EQ(manager->activeCodec(), ImageCodec::Tavix2);
    // A rebuild would have made a new sink, as the resize tests show, so an unchanged sink means
    // the pipeline was left alone.
    EXPECT_EQ(manager->sink(), firstSink);
    EXPECT_EQ(value("Legacy.Video.DisplayStream.ActiveCodec"), "Tavix2");
    ASSERT_EQ(manager->units.size(), 2u);
    EXPECT_EQ(manager->units[0].codec, low(ReceiverVideoRouter::codecId(ImageCodec::Tavix2)));
    EXPECT_EQ(manager->units[1].codec, low(ReceiverVideoRouter::codecId(ImageCodec::Tavix2)));
    // The single entry comes from the manager's start; the foreign update caused no second codec
    // call to the sender.
    EXPECT_THAT(sender().recorded().codecsSet, ElementsAre(int(ImageCodec::Tavix2)));
}

TEST_F(DisplayStreamTest, CodecChoiceFollowsThePreferredOrderWithItsFallback)
{
    using C = ImageCodec;
    // Preferred names are tried in their order against the sender's list. In noneOfThePreferred
    // neither Tavix3 nor Tavix2 is offered, so the sender's first entry, JPEGLS1, wins. In
    // unknownNamesSkipped Tavix9 and the doubled space are passed over and RAW is taken, although
    // the sender lists Tavix3 first. An empty order also yields the sender's first entry. An empty
    // or failing answer yields Tavix2 without looking at the order.
    const struct {
        const char* name;
        std::vector<C> supported;
        const char* order;
        bool failing;
        C expected;
    } rows[] = {
        {"preferredOffered", {C::JPEGLS1, C::Tavix2}, "Tavix3 Tavix2 JPEGLS1 RAW", false, C::Tavix2},
        {"noneOfThePreferred", {C::JPEGLS1, C::RAW}, "Tavix3 Tavix2", false, C::JPEGLS1},
        {"unknownNamesSkipped", {C::Tavix3, C::RAW}, "Tavix9  RAW", false, C::RAW},
        {"emptyOrder", {C::Tavix3, C::RAW}, "", false, C::Tavix3},
        {"senderOffersNothing", {}, "Tavix3 Tavix2 JPEGLS1 RAW", false, C::Tavix2},
        {"senderFails", {C::RAW}, "RAW", true, C::Tavix2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new system for each row, because codec calls accumulate in the sender and the check
        // below expects exactly one.
        m_system = std::make_shared<FakeReceiverSystem>();
        sender().supported = row.supported;
        sender().failCodecs = row.failing;
        set("Legacy.Video.DisplayStream.PreferredCodecOrder", row.order);
        // As the host leaves it before the client connects.
        set("Legacy.Video.DisplayStream.ActiveCodec", "");
        LogCapture log;
        auto manager = makeManager();
        EXPECT_EQ(manager->activeCodec(), row.expected);
        EXPECT_THAT(sender().recorded().codecsSet, ElementsAre(int(row.expected)));
        // An empty list counts as a failure to retrieve the codecs, just like an exception, and
        // leads to the same log line.
        const bool fallback = row.failing || row.supported.empty();
        // The fallback to Tavix2 writes no active codec.
        EXPECT_EQ(value("Legacy.Video.DisplayStream.ActiveCodec"),
                  fallback ? "" : Cxx::getParser<C>().toString(row.expected));
        const auto lines =
            log.linesWith("Failed to retrieve the supported codecs from the sender. Defaulting to Tavix2");
        ASSERT_EQ(lines.size(), fallback ? 1u : 0u);
        // The line ends with the text: the reason is not added to it.
        if (fallback)
            EXPECT_THAT(
                lines[0],
                ::testing::EndsWith(
                    "initCodec - Failed to retrieve the supported codecs from the sender. Defaulting to Tavix2\n"));
    }
}

// The codec question failed under a stop of the connect (its connection closed under the call): no
// fallback codec goes to the sender, whose connection would be opened anew, and the manager is
// not made. A question that fails without a stop still falls back (the table above).
TEST_F(DisplayStreamTest, AStoppedConnectSetsNoFallbackCodec)
{
    sender().failCodecs = true;
    // The failure alone would lead to the Tavix2 fallback; together with this flag it has to end
    // the construction instead.
    m_connection.connectStopped = true;
    try {
        makeManager();
        // Records a failure without throwing, so the handler below cannot swallow it.
        ADD_FAILURE() << "a stopped connect made the manager";
    } catch (const Utilities::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("the connect was stopped; no codec is set"));
    }
    EXPECT_THAT(sender().recorded().codecsSet, ::testing::IsEmpty());
}

TEST_F(DisplayStreamTest, WithoutConnectionPropertiesTheSendersFirstCodecIsChosen)
{
    // Declared before the manager, which is given its address and is therefore destroyed first.
    PropertyConnection bare{nullptr};
    // Without properties there is no preferred order to read, so the position in this list
    // decides: JPEGLS1 wins over Tavix2.
    sender().supported = {ImageCodec::JPEGLS1, ImageCodec::Tavix2};
    DisplayStreamPipelineManager manager(&bare, m_compositor, m_system);
    EXPECT_EQ(manager.activeCodec(), ImageCodec::JPEGLS1);
    // Without settings one request keeps the sender going.
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true));
}

TEST_F(DisplayStreamTest, PacingKeepsTheConfiguredRequestsOutstandingAndOnlyTheFirstIsFull)
{
    set("MaxImageUpdateRequests", "4");
    auto manager = makeManager();
    // The start sends as many requests as configured, here four, and the first asks for the whole
    // screen so that the decoder begins with a complete picture.
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true, false, false, false));
    const auto feedback = manager->feedback();
    // Each updateExperience sends one further request, and so does requestNewFrame.
    // requestFullScreen sends nothing itself but marks the next request as full. These four calls
    // therefore add false, true and false to the first four entries.
    feedback->updateExperience(nullptr, 3.0f);
    feedback->requestFullScreen();
    feedback->updateExperience(nullptr, 3.0f);
    feedback->requestNewFrame();
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true, false, false, false, false, true, false));

    // A full-screen request whose call fails is kept for the next one.
    feedback->requestFullScreen();
    sender().failRequests = 1;
    // The sender's exception passes through to the caller. The failed call is not in the record,
    // so the last entry checked below belongs to the retry, which must still be full.
    EXPECT_ANY_THROW(feedback->updateExperience(nullptr, 1.0f));
    feedback->updateExperience(nullptr, 1.0f);
    EXPECT_EQ(sender().recorded().imageRequests.back(), true);

    set("MaxImageUpdateRequests", "0");
    // A new sender starts with an empty record, so a request sent by the second manager could not
    // hide among those of the first.
    m_system = std::make_shared<FakeReceiverSystem>();
    auto silent = makeManager();
    // A count of zero switches requests off altogether, the opening full-screen one included.
    EXPECT_TRUE(sender().recorded().imageRequests.empty());
}

TEST_F(DisplayStreamTest, SettingsReachTheSenderAtStartAndOnEveryChange)
{
    set("Experience.Mode", "AdjustImageQuality");
    set("ImageCodec.Quality", "70");
    set("ImageCodec.IsBoostEnabled", "TRUE");
    auto manager = makeManager();
    SenderCalls calls = sender().recorded();
    // The codec goes first, before the quality settings, and the list shows that the start hands
    // over each setting once.
    EXPECT_THAT(calls.settings, ElementsAre("setCodec", "setQualityFactor", "setQualityBoost", "setExperienceMode",
                                            "setMinimumImageQuality", "setMinimumUpdateRate"));
    EXPECT_THAT(calls.qualityFactors, ElementsAre(70u));
    EXPECT_THAT(calls.qualityBoosts, ElementsAre(true));
    EXPECT_THAT(calls.experienceModes, ElementsAre(1));
    // This value and the rate of 30 below were not set by the test: they are the defaults from the
    // property registration.
    EXPECT_THAT(calls.minimumQualities, ElementsAre(20));
    EXPECT_THAT(calls.minimumRates, ElementsAre(30));

    set("Experience.Mode", "AdjustBandwidth");
    set("Experience.Mode", "adjustbandwidth");
    set("Experience.MinUpdateRate", "15");
    calls = sender().recorded();
    // Mode names are matched with their case: AdjustBandwidth is sent as 2, while adjustbandwidth
    // is not recognised and is sent as 0.
    EXPECT_THAT(calls.experienceModes, ElementsAre(1, 2, 0));
    // The one added entry comes from the rate property; the two mode changes did not send the rate
    // again.
    EXPECT_THAT(calls.minimumRates, ElementsAre(30, 15));

    // A controller that is gone hears no more changes.
    manager.reset();
    set("ImageCodec.Quality", "10");
    // The quality was changed after the reset, so a second entry would mean that a property
    // callback had outlived its controller.
    EXPECT_THAT(sender().recorded().qualityFactors, ElementsAre(70u));
}

TEST_F(DisplayStreamTest, ResolutionChangeRebuildsThePipelineWithoutPrimingTheNewController)
{
    set("MaxImageUpdateRequests", "4");
    auto manager = makeManager();
    const auto firstFeedback = manager->feedback();
    const auto firstSink = manager->sink();
    router()->changeDisplayResolution({1920, 1080});
    const auto scenes = m_compositor->recordedScenes();
    // One scene from the manager's start and one from the resize.
    ASSERT_EQ(scenes.size(), 2u);
    ASSERT_EQ(scenes.back().size(), 1u);
    EXPECT_EQ(scenes.back()[0].rect, (Utilities::Geometry::RectangleT<int>{0, 0, 1920, 1080}));
    EXPECT_EQ(scenes.back()[0].id, 0u);
    // Feedback controller and sink are both replaced, so pointers fetched before a resize do not
    // lead to the current pipeline.
    EXPECT_NE(manager->feedback(), firstFeedback);
    EXPECT_NE(manager->sink(), firstSink);
    EXPECT_EQ(manager->sink()->getSourceImageInfo().rect.right, 1920);
    // The sender still owes the four updates asked for, and the old pipeline took none of them
    // in: nothing more is asked. The new controller's first request asks for the whole screen.
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true, false, false, false));
    // The request goes out only when the new controller is told of an update, and it is full
    // because the new pipeline holds no earlier picture to build on.
    manager->feedback()->updateExperience(nullptr, 2.0f);
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true, false, false, false, true));
    // Every new controller hands the settings over again.
    EXPECT_EQ(sender().recorded().qualityFactors.size(), 2u);
}

// A sender that counts requests answers each with one update. The old pipeline took in three
// updates and finished none (the compositor refuses them): those three are asked for again, the
// first for the whole screen, and no more; a resize after every update was finished asks nothing.
TEST_F(DisplayStreamTest, RebuildAsksAgainOnlyForUpdatesTheOldPipelineNeverFinished)
{
    set("MaxImageUpdateRequests", "4");
    sender().supported = {ImageCodec::RAW};
    auto manager = makeManager();
    ASSERT_EQ(sender().recorded().imageRequests.size(), 4u);
    // One complete update as a sender delivers it: begin, a single RAW pixel of four bytes, end.
    // The router is fetched anew for each call.
    const auto update = [&] {
        router()->beginImageUpdate();
        router()->putImageUpdate(ImageCodec::RAW, 0, 0, 1, 1, {1, 2, 3, 4});
        router()->endImageUpdate(1);
    };
    {
        LogCapture quiet(Utilities::Log::ERROR);
        // Throwing while the frame is handed over leaves the update taken in but unfinished, so
        // the controller is not told of it and sends no request in its place.
        m_compositor->onFrame = [](const ScreenInfo&) { throw Utilities::Exception("frame refused"); };
        for (int i = 0; i < 3; ++i)
            update();
        router()->changeDisplayResolution({640, 480});
        // Cleared only after the resize. Clearing it earlier could let the old pipeline finish one
        // of the three updates and change the number asked for again.
        m_compositor->onFrame = nullptr;
    }
    // Four requests from the start, then three for the unfinished updates. The fifth entry is full
    // because it is the first request of the new controller.
    EXPECT_THAT(sender().recorded().imageRequests, ElementsAre(true, false, false, false, true, false, false));

    for (int i = 0; i < 2; ++i)
        update();
    ASSERT_TRUE(m_compositor->waitForFrames(2));
    // The finished updates bring one request each, so 7 becomes 9. Frames and requests are both
    // awaited because they may arrive after endImageUpdate has returned; a resize before that
    // would still find unfinished updates.
    ASSERT_TRUE(sender().waitForRequests(9));
    router()->changeDisplayResolution({800, 600});
    // Both updates were finished, so the old pipeline owes nothing and the resize adds no request.
    EXPECT_EQ(sender().recorded().imageRequests.size(), 9u);
}

// Each outstanding request is a blocking call to the sender: the setting is cut to the bound, with
// a warning from every controller that reads it.
TEST_F(DisplayStreamTest, AnAbsurdRequestCountIsCappedAtStartAndAtEveryResize)
{
    set("MaxImageUpdateRequests", "5000");
    // Opened before the manager is made, so that the first controller's warning is captured as
    // well.
    LogCapture log;
    auto manager = makeManager();
    EXPECT_EQ(sender().recorded().imageRequests.size(), 64u);
    router()->changeDisplayResolution({1920, 1080});
    // Still 64: the second controller reads and cuts the setting again, but a resize with no
    // unfinished updates sends no requests.
    EXPECT_EQ(sender().recorded().imageRequests.size(), 64u);
    EXPECT_EQ(log.linesWith("MaxImageUpdateRequests 5000 is above the limit 64").size(), 2u);
}

TEST_F(DisplayStreamTest, HostileResolutionsAreRefusedAndAFailedRebuildDropsUnits)
{
    auto manager = makeManager();
    const auto sink = manager->sink();
    // Zero, a negative number and a value above 32768, once in the height and twice in the width.
    // A size has to pass on both axes.
    for (LegacyProtocol::DisplaySize size : {LegacyProtocol::DisplaySize{0, 100}, LegacyProtocol::DisplaySize{-5, 100},
                                             LegacyProtocol::DisplaySize{100, 40000}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        try {
            router()->changeDisplayResolution(size);
        } catch (const Utilities::Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("is outside 1 to 32768"));
        }
        // The size is checked before anything is taken down, so a refused one leaves the running
        // pipeline in place. A size that was accepted would show here as a new sink.
        EXPECT_EQ(manager->sink(), sink);
    }

    // Here the size is valid and the failure comes later, from the compositor. By then the old
    // pipeline is gone, so the manager is left without a sink, unlike after a refused size.
    m_compositor->refuseScenes = true;
    EXPECT_THROW(router()->changeDisplayResolution({640, 480}), Utilities::Exception);
    EXPECT_EQ(manager->sink(), nullptr);
    LogCapture log;
    router()->putImageUpdate(ImageCodec::Tavix3, 0, 0, 1, 1, {0});
    router()->endImageUpdate(1);
    // Two units are dropped but one line is logged, so a sender that keeps streaming does not
    // flood the log.
    EXPECT_EQ(log.linesWith("video units are dropped until the next resize").size(), 1u);
    m_compositor->refuseScenes = false;
    // The next resize that succeeds builds a pipeline from nothing; the manager does not have to
    // be made anew.
    router()->changeDisplayResolution({640, 480});
    EXPECT_NE(manager->sink(), nullptr);
}

TEST_F(DisplayStreamTest, CursorGoesToTheLocalCursorOrIsDropped)
{
    auto manager = makeManager();
    // A cursor of 2 by 1 pixels: at 32 bits a pixel the xor mask needs 2 * 1 * 4 = 8 bytes, while
    // the and mask has one bit a pixel and holds its single row in 2 bytes.
    LegacyProtocol::ICursorShapeData shape;
    shape.hotSpotX = -1;
    shape.hotSpotY = 2;
    shape.width = 2;
    shape.height = 1;
    shape.xorMask.bitsPerPixel = 32;
    shape.xorMask.data.assign(8, 0xAB);
    shape.andMask.bitsPerPixel = 1;
    shape.andMask.data.assign(2, 0xFF);
    // The compositor has no local cursor yet, so both calls must return quietly without effect.
    router()->setCursorShape(shape);
    router()->setCursorPosition(5, 6);

    auto cursor = std::make_shared<DecodeTesting::RecordingLocalCursor>();
    // Assigned after the manager was made, so the calls below succeed only if the cursor is looked
    // up when a cursor message arrives and not just at the start.
    m_compositor->localCursor = cursor;
    router()->setCursorShape(shape);
    router()->setCursorPosition(-7, 8);
    // One shape, not two: the shape dropped earlier is not kept and replayed once a cursor
    // appears.
    ASSERT_EQ(cursor->shapes.size(), 1u);
    // Negative hot spots and, below, negative positions are passed on without being clamped to
    // zero.
    EXPECT_EQ(cursor->shapes[0].hotSpot, (Utilities::Geometry::PointT<int>{-1, 2}));
    EXPECT_EQ(cursor->shapes[0].width, 2);
    EXPECT_EQ(cursor->shapes[0].xorBitsPerPixel, 32);
    EXPECT_EQ(cursor->shapes[0].xorPixels, std::vector<std::uint8_t>(8, 0xAB));
    EXPECT_EQ(cursor->shapes[0].andBitsPerPixel, 1);
    ASSERT_EQ(cursor->positions.size(), 1u);
    EXPECT_EQ(cursor->positions[0], (Utilities::Geometry::PointT<int>{-7, 8}));
}

TEST_F(DisplayStreamTest, ManagerRefusesMissingPiecesAndPutsTheEarlierRouterBack)
{
    // A first manager is needed so that there is a router to put back; with an empty service,
    // restoring and clearing would look the same.
    auto earlier = std::make_shared<RecordingManager>(&m_connection, m_compositor, m_system);
    const auto earlierRouter = router();
    {
        auto manager = makeManager();
        EXPECT_NE(router(), earlierRouter);
    }
    // The inner manager kept the router it displaced and installed it again on its destruction.
    // This holds for managers that end in the reverse order of their making, as scopes do.
    EXPECT_EQ(router(), earlierRouter);

    const struct {
        const char* name;
        bool display;
        bool codec;
        bool failSize;
        const char* text;
    } rows[] = {
        {"noDisplay", false, true, false,
         "DisplayStreamPipelineManager::DisplayStreamPipelineManager - No Display Proxy supplied"},
        {"noCodec", true, false, false,
         "DisplayStreamPipelineManager::DisplayStreamPipelineManager - No Codec Proxy supplied"},
        {"noSize", true, true, true,
         "DisplayStreamPipelineManager::getInitialSize - Failed to retrieve the current senders displays size"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All three switches are written for each row, so a fault set by one row does not carry
        // over into the next.
        m_system->withDisplay = row.display;
        m_system->withCodec = row.codec;
        sender().failSize = row.failSize;
        try {
            makeManager();
            ADD_FAILURE() << "no exception";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), row.text);
        }
        // The destructor of an object whose constructor throws is not run, so a failed start must
        // leave the earlier router in place without its help.
        EXPECT_EQ(router(), earlierRouter);
    }
}

// The allowed list is split at spaces and its names are matched with their case, so
// "displaystream" does not permit what "DisplayStream" does. A refused connect reports
// ConnectFailed instead of throwing.
TEST_F(DisplayStreamTest, ClientConnectsOnlyWhereTheOverrideIsAllowed)
{
    const struct {
        const char* name;
        const char* allowed;
        bool connects;
    } rows[] = {
        {"mediaStreamOnly", "MediaStream", false},
        {"both", "DisplayStream MediaStream", true},
        {"lowerCase", "displaystream", false},
        {"alone", "DisplayStream", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set("Legacy.Video.AllowOverride", row.allowed);
        set("Legacy.Video.OverrideInstalled", "0");
        DisplayStreamClientProtocol client(ConnectionHolder{&m_connection, "id"}, m_compositor, m_system);
        EXPECT_EQ(client.id(), "Display Stream Client");
        LogCapture log;
        const ClientConnectResult result = client.connect();
        EXPECT_EQ(result, row.connects ? ClientConnectResult::Connected : ClientConnectResult::ConnectFailed);
        EXPECT_EQ(client.pipelineManager() != nullptr, row.connects);
        // The value was put back to "0" for this row, so a "1" can only come from this connect,
        // and a refused connect must not claim the override.
        EXPECT_EQ(value("Legacy.Video.OverrideInstalled"), row.connects ? "1" : "0");
        EXPECT_EQ(log.anyLineHolds("Not allowed to override the display stream"), !row.connects);
        bool published = false;
        for (const auto& entry : m_connection.stats()->getTrackerTree())
            published = published || entry.first.find("DisplayStreamClientProtocol") != std::string::npos;
        // Expected in refused rows too: the client's entry in the connection's statistics does not
        // depend on a successful connect.
        EXPECT_TRUE(published);
        // Also called after a refused connect, where there is no manager to take down; it has to
        // cope with that.
        client.disconnect();
        EXPECT_EQ(client.pipelineManager(), nullptr);
    }
}

TEST_F(DisplayStreamTest, ClientReportsASenderWithoutDisplaySizeAndRefusesMissingPieces)
{
    // The allowed list keeps its registered default here, which lets the connect get as far as
    // asking for the size. The manager's exception is then turned into a log line and a
    // ConnectFailed result.
    sender().failSize = true;
    DisplayStreamClientProtocol client(ConnectionHolder{&m_connection, "id"}, m_compositor, m_system);
    LogCapture log;
    EXPECT_EQ(client.connect(), ClientConnectResult::ConnectFailed);
    EXPECT_TRUE(log.anyLineHolds("Failed to retrieve the current senders displays size"));

    PropertyConnection bare{nullptr};
    // These pieces are checked in the client's constructor, before connect is called, and a
    // missing one is an exception and not a result code. The noProperties row has a valid
    // connection whose property set is null.
    const struct {
        const char* name;
        IConnection* connection;
        bool compositor;
        bool system;
        const char* text;
    } rows[] = {
        {"noConnection", nullptr, true, true, "Resource is not valid"},
        {"noCompositor", &m_connection, false, true,
         "DisplayStreamClientProtocol::DisplayStreamClientProtocol - Invalid compositor supplied"},
        {"noSystem", &m_connection, true, false,
         "DisplayStreamClientProtocol::DisplayStreamClientProtocol - Invalid legacy system supplied"},
        {"noProperties", &bare, true, true, "Connection Properties required to make a DisplayStream connection"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            DisplayStreamClientProtocol refused(ConnectionHolder{row.connection, "id"},
                                                row.compositor ? m_compositor : nullptr,
                                                row.system ? m_system : nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), row.text);
        }
    }
}

// The host registers the active codec for every connection (immutable, "0") before the video
// client is made; the generation must stay in the selection and take the key over.
TEST_F(DisplayStreamTest, HostStylePropertySetKeepsTheGeneration)
{
    // Builds the host's set separately from the fixture's, because here the connection must work
    // on a child set and not on the host's own.
    auto host = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    DisplayStream::registerProperties(host.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode(1)});
    VideoComponents::registerComponentProperties(host);
    host->setPropertyValue("Legacy.Video.AllowOverride", "DisplayStream MediaStream", Utilities::IProperty::CODE);
    const auto connectionProperties = hostConnectionProperties(*host);
    PropertyConnection connection{connectionProperties};

    // One codec on offer makes the expected name certain, and it differs from the "0" the
    // connection starts with, so the check below proves that the key was written.
    sender().supported = {ImageCodec::JPEGLS1};
    const auto client = DisplayStream::createClient(ConnectionHolder{&connection, "id"}, m_compositor, m_system);
    // Fatal on a mismatch, since the remaining checks make sense only if the selection returned
    // this generation's client.
    ASSERT_EQ(client->id(), "Display Stream Client");
    EXPECT_EQ(client->connect(), ClientConnectResult::Connected);
    // The entry was registered as immutable, yet it must now hold the codec's name: the manager
    // has to take the existing key over, not merely find it present.
    EXPECT_EQ(connectionProperties->getPropertyValue("Legacy.Video.DisplayStream.ActiveCodec"), "JPEGLS1");
    EXPECT_EQ(connectionProperties->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
    client->disconnect();
}
