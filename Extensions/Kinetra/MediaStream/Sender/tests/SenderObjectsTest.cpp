// The MediaStream sender's objects over a real capture side (the synthetic capturer, the libx264
// test encoder) and, where Ice is involved, the legacy protocol's two halves on loopback TLS:
// checked wire values, the source manager's arbitration and pipeline lifetime, the service's
// start conditions and the capability string.
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamManagerObserver.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamPipelineObserver.h"
#include "Extensions/Kinetra/MediaStream/Sender/SenderWireValues.h"
#include "Extensions/Kinetra/MediaStream/Sender/StreamControl.h"
#include "Extensions/Kinetra/MediaStream/Sender/testing/MediaStreamSenderHost.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/WaitUntil.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

using namespace MediaStreamSenderTesting;

namespace {

// ---- values from and to the wire --------------------------------------------------------------

struct RateCase {
    // Goes into the generated test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    float requested;
    int expected; // -1: dropped
};

// Parameterised fixture without state of its own; each row of the table below becomes one test.
class RateTable : public ::testing::TestWithParam<RateCase> {};

// A float outside an integer's range has no defined conversion, so the limits have to be applied
// before the cast. The fraction is cut, not rounded (30.9 gives 30), everything below 1 becomes 1,
// and everything above 65535, infinity included, becomes 65535. Only NaN has no nearest limit and
// yields no value.
TEST_P(RateTable, ReceiverRatesAreClampedNeverWrapped)
{
    const RateCase& row = GetParam();
    const auto rate = SenderWireValues::rate(row.requested);
    // Real results lie in 1 to 65535, so a negative expectation can't be mistaken for a rate.
    if (row.expected < 0) {
        EXPECT_FALSE(rate.has_value());
    } else {
        // Must be an ASSERT: reading an empty optional on the next line would be undefined.
        ASSERT_TRUE(rate.has_value());
        EXPECT_EQ(*rate, row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTable,
                         ::testing::Values(RateCase{"Fractional", 29.97f, 29}, RateCase{"JustBelow31", 30.9f, 30},
                                           RateCase{"Zero", 0.0f, 1}, RateCase{"Negative", -1.0f, 1},
                                           RateCase{"TooWideFor16Bits", 70000.0f, 65535},
                                           RateCase{"BeyondInt32", 1e12f, 65535},
                                           RateCase{"Infinite", std::numeric_limits<float>::infinity(), 65535},
                                           RateCase{"MinusInfinite", -std::numeric_limits<float>::infinity(), 1},
                                           RateCase{"NotANumber", std::nanf(""), -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SenderWireValuesTest, QualityAndCoordinatesAreHeldAtTheirLimits)
{
    // Rows are input and expected result. Cutting to a byte would turn 256 into 0 and 300 into 44;
    // both must come out as 100 instead, and -1 as 0 rather than 255.
    const std::vector<std::pair<int, int>> qualities{{65, 65}, {0, 0}, {100, 100}, {256, 100}, {300, 100}, {-1, 0}};
    for (const auto& row : qualities)
        EXPECT_EQ(SenderWireValues::quality(row.first), row.second) << row.first;
    // The limits are those of a signed 16-bit number. Plain truncation would turn 70000 into 4464,
    // a believable but wrong position.
    const std::vector<std::pair<int, int>> coordinates{{-5, -5}, {70000, 32767}, {-70000, -32768}, {32767, 32767}};
    for (const auto& row : coordinates)
        EXPECT_EQ(SenderWireValues::coordinate(row.first), row.second) << row.first;
}

// The trailer is eight 32-bit fields after the unit's bytes: left, top, width, height, slice id,
// the low half of the number passed fourth, the last argument, and zero. The width is derived,
// 3840 - 1920 = 1920, which is 0x0780 and so goes out as 80 07 00 00; the height 1080 is 0x0438,
// sent as 38 04 00 00.
TEST(SenderWireValuesTest, TrailerCarriesTheSliceLittleEndian)
{
    const std::vector<std::uint8_t> unit{1, 2, 3};
    Pipeline::EncodedData chunk;
    // The chunk only points into the vector, so the vector has to stay alive and unchanged while
    // the chunk is in use. The end pointer is one past the last byte.
    chunk.dataBegin = unit.data();
    chunk.dataEnd = unit.data() + unit.size();
    SourceInfo slice;
    slice.id = 1;
    slice.rect = {1920, 0, 3840, 1080};
    // With the slicing flag off, the slice, the number and the count leave no trace in the output.
    const auto whole = MediaStreamPipelineObserver::frameData(chunk, false, slice, 7, 1);
    EXPECT_EQ(whole, unit);
    // The number is wider than 32 bits on purpose: 0x100000005 must show up as 5, its upper half
    // dropped.
    const auto sliced = MediaStreamPipelineObserver::frameData(chunk, true, slice, 0x1'0000'0005ull, 2);
    // Guards the iterator arithmetic below, which skips the three unit bytes and takes the rest as
    // the trailer.
    ASSERT_EQ(sliced.size(), unit.size() + MediaStreamPipelineObserver::kTrailerSize);
    const std::vector<std::uint8_t> trailer(sliced.begin() + 3, sliced.end());
    const std::vector<std::uint8_t> expected{0x80, 0x07, 0, 0, 0, 0, 0, 0, 0x80, 0x07, 0, 0, 0x38, 0x04, 0, 0,
                                             1,    0,    0, 0, 5, 0, 0, 0, 2,    0,    0, 0, 0,    0,    0, 0};
    EXPECT_EQ(trailer, expected);
}

// ---- the source manager over the capture side --------------------------------------------------

class SourceManagerTest : public ::testing::Test {
protected:
    // Called by the initialiser of the host member, when the host does not exist yet, so it must
    // not use the host.
    MediaStreamSenderHost::Options options()
    {
        MediaStreamSenderHost::Options options;
        options.capturerPlugin = SYNTHETIC_CAPTURER_PLUGIN;
        return options;
    }

    // Builds an observer with a connection of its own. Role 1 acts as the primary receiver in
    // these tests and role 0 as a secondary one. Without an explicit manager the observer works
    // with the host's; the caller gets the shared pointer and decides when the observer goes.
    std::shared_ptr<MediaStreamManagerObserver> observer(int role,
                                                         std::shared_ptr<MediaStreamSourceManager> manager = nullptr)
    {
        // There is no network behind this connection: the first argument, the sender network in
        // the loopback tests, is null here.
        auto connection = std::make_unique<SenderConnection>(
            nullptr, role, host.plugins.properties()->createSubProperties("Observed"), host.statistics);
        // The holder takes a raw pointer, so the connection must outlive the observer.
        auto made = std::make_shared<MediaStreamManagerObserver>(ConnectionHolder{connection.get(), "7"},
                                                                 PlaneIds{"video7", "cursor7", "notification7"},
                                                                 manager ? manager : host.sourceManager);
        // Moving the unique_ptr leaves the connection at the same address, so the pointer given to
        // the observer stays valid.
        connections.push_back(std::move(connection));
        return made;
    }

    // Gives the host's manager a default CPU configuration. Tests that need pipelines call it
    // first, because the manager is inactive until then.
    void configure()
    {
        auto connection = std::make_unique<SenderConnection>(
            nullptr, 1, host.plugins.properties()->createSubProperties("Configured"), host.statistics);
        host.sourceManager->updateConfiguration(
            StreamControl::defaultConfiguration(connection.get(), ProcessingMode::CPU));
        connections.push_back(std::move(connection));
    }

    // Declared before the host, so it is destroyed after it: observers released during the host's
    // teardown still find their connections.
    std::vector<std::unique_ptr<SenderConnection>> connections;
    MediaStreamSenderHost host{options()};
};

// Destruction writes one empty DEBUG line under the destructor's name.
TEST_F(SourceManagerTest, ManagerObserverDestructionWritesAnEmptyDebugLine)
{
    // Created before the capture starts, so that only the destruction falls into the captured
    // lines.
    auto made = observer(1);
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    // Drops the only hold the test has, which must run the destructor here, before the lines are
    // read.
    made.reset();
    const auto lines = log.linesWith("MediaStreamManagerObserver::~MediaStreamManagerObserver");
    ASSERT_EQ(lines.size(), 1u);
    // Only the end of the line is compared, from the level on; what stands before it is left open.
    const std::string tail = "DEBUG - MediaStreamManagerObserver::~MediaStreamManagerObserver - \n";
    // Sizes are unsigned, so a shorter line would make the start position for substr wrap around.
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
}

// Text that is no usable rate falls back to 240: zero, words, negative numbers and numbers that
// are too large. 240 is a fallback and not a ceiling, since 500 is accepted. 70000 is not cut down
// to 65535 but treated as unusable.
TEST_F(SourceManagerTest, UpperRateComesFromTheSettings)
{
    const std::vector<std::pair<const char*, unsigned>> rows{{"60", 60},   {"0", 240},  {"fast", 240},
                                                             {"500", 500}, {"-1", 240}, {"70000", 240}};
    for (const auto& row : rows) {
        host.plugins.properties()->setPropertyValue("MaxImageUpdateRate", row.first, Utilities::IProperty::CODE);
        // A new manager for each row, built after the property is set, so that no earlier row's
        // value can carry over.
        MediaStreamSourceManager manager(host.plugins.system(), host.sources);
        EXPECT_EQ(manager.upperRate(), row.second) << row.first;
        // While no receiver has asked for a rate, the current rate equals the upper one.
        EXPECT_EQ(manager.updateRate(), row.second) << row.first;
    }
    // Null sources are refused in the constructor, before any method could use them.
    EXPECT_THROW(MediaStreamSourceManager(host.plugins.system(), nullptr), Utilities::Exception);
}

// Each receiver has one request on record and the smallest one counts: 30 and 15 give 15, and once
// the second receiver leaves, 30 counts again.
TEST_F(SourceManagerTest, LowestLiveRequestWinsUpToTheUpperRate)
{
    auto first = observer(1);
    auto second = observer(0);
    host.sourceManager->updateRate(30, first);
    EXPECT_EQ(host.sourceManager->updateRate(), 30u);
    host.sourceManager->updateRate(15, second);
    EXPECT_EQ(host.sourceManager->updateRate(), 15u);
    host.sourceManager->notifyDisconnect(second);
    EXPECT_EQ(host.sourceManager->updateRate(), 30u);
    // Replaces the first receiver's 30 instead of adding to it; 500 is then held at this host's
    // upper rate of 60.
    host.sourceManager->updateRate(500, first);
    EXPECT_EQ(host.sourceManager->updateRate(), 60u);
    // Leaves a low request on record whose owner is about to vanish without a notifyDisconnect. If
    // it were not purged, 20 would win over the 45 requested below.
    host.sourceManager->updateRate(20, first);
    first.reset();
    // A request of a receiver that went away no longer counts once anyone asks again.
    auto third = observer(0);
    host.sourceManager->updateRate(45, third);
    EXPECT_EQ(host.sourceManager->updateRate(), 45u);
    // Withdraws the last live request, which brings the rate back to the upper limit.
    host.sourceManager->notifyDisconnect(third);
    EXPECT_EQ(host.sourceManager->updateRate(), 60u);
}

// The secondary receiver's request must leave the configured maximum of 65 alone. The primary's
// request sets minimum and maximum to the same value, so the quality is pinned to 20.
TEST_F(SourceManagerTest, OnlyThePrimaryReceiverSetsTheQuality)
{
    configure();
    auto secondary = observer(0);
    auto primary = observer(1);
    host.sourceManager->updateQuality(20, secondary);
    EXPECT_EQ(host.sourceManager->configuration().experience.quality.maximum, 65u);
    host.sourceManager->updateQuality(20, primary);
    EXPECT_EQ(host.sourceManager->configuration().experience.quality.minimum, 20u);
    EXPECT_EQ(host.sourceManager->configuration().experience.quality.maximum, 20u);
    // The quality change must leave the source with its pipeline.
    ASSERT_TRUE(host.sources->hasPipeline(0, "Default"));
}

// The manager turns active with the configuration, before any observer is attached. From then on
// the attach count decides: it stays active while one of two observers remains and stops when the
// count reaches zero.
TEST_F(SourceManagerTest, PipelinesLiveFromTheFirstAttachUntilTheLastLeaves)
{
    EXPECT_FALSE(host.sourceManager->isActive());
    configure();
    ASSERT_TRUE(host.sourceManager->isActive());
    auto first = observer(1);
    auto second = observer(0);
    host.sourceManager->attachObserver(first);
    host.sourceManager->attachObserver(second);
    EXPECT_EQ(host.sourceManager->attachCount(), 2);
    host.sourceManager->notifyDisconnect(first);
    EXPECT_TRUE(host.sourceManager->isActive());
    host.sourceManager->notifyDisconnect(second);
    EXPECT_EQ(host.sourceManager->attachCount(), 0);
    EXPECT_FALSE(host.sourceManager->isActive());
    // The pipeline id can still be asked for when nothing is running any more.
    EXPECT_EQ(host.sourceManager->defaultPipelineId(), "Default");
    EXPECT_FALSE(host.sourceManager->allowsCompabilityPipeline());
}

// A disconnected observer may live on while a frame is on its way, and its last hold may then go
// on that pipeline's screen thread: once the stream has ended, the pipelines must not depend on it.
TEST_F(SourceManagerTest, ADisconnectedObserverHoldsNoPipeline)
{
    // The observer is deliberately kept alive to the end of the test, so an expired pipeline
    // proves that it let go in disconnect and not in its destructor.
    configure();
    auto made = observer(1);
    host.sourceManager->attachObserver(made);
    ASSERT_TRUE(host.sources->hasPipeline(0, "Default"));
    // A weak hold, since a shared one in the test would itself keep the pipeline alive and spoil
    // the check.
    const std::weak_ptr<Pipeline::IEncodePipeline> pipeline = host.sources->getPipeline(0, "Default");
    // Two separate steps: the manager drops the receiver from its count, then the observer
    // releases what it holds itself.
    host.sourceManager->notifyDisconnect(made);
    made->disconnect();
    EXPECT_TRUE(pipeline.expired()) << "the disconnected observer still holds the pipeline";
    EXPECT_FALSE(host.sourceManager->isActive());
}

// A layout change after the stream has ended must not hand the disconnected observer the
// pipelines again: another receiver keeps them running meanwhile.
TEST_F(SourceManagerTest, ADisconnectedObserverTakesNoPipelinesOnALaterLayoutChange)
{
    configure();
    auto made = observer(1);
    // The second receiver keeps the pipelines running after the first has left, so there is still
    // something the ended observer could wrongly take.
    auto other = observer(0);
    host.sourceManager->attachObserver(made);
    host.sourceManager->attachObserver(other);
    host.sourceManager->notifyDisconnect(made);
    made->disconnect();
    ASSERT_TRUE(host.sources->hasPipeline(0, "Default"));
    // Declared outside the block below because it has to outlive the table. The table holds the
    // pipeline strongly and must be gone before expiry is checked.
    std::weak_ptr<Pipeline::IEncodePipeline> pipeline;
    {
        Pipeline::SourceTable table;
        table[0] = host.sources->getSource(0);
        pipeline = table[0].pipelines.at("Default");
        // Calls the layout report directly, on the test's thread, with a table that does contain a
        // pipeline to take.
        made->sourcesChanged(table);
    }
    // With the last receiver gone, only a hold by the ended observer could still keep the pipeline
    // alive.
    host.sourceManager->notifyDisconnect(other);
    other->disconnect();
    EXPECT_FALSE(host.sourceManager->isActive());
    EXPECT_TRUE(pipeline.expired()) << "the disconnected observer took the pipeline again";
}

namespace {

// The source manager, whose answer for the pipeline id runs a hook once it is armed (on the
// caller's thread).
class HookedSourceManager : public MediaStreamSourceManager {
public:
    using MediaStreamSourceManager::MediaStreamSourceManager;
    // Mutable because the const method below has to clear it.
    mutable std::function<void()> onPipelineId;
    std::string defaultPipelineId() const override
    {
        // The hook is emptied before it runs, so it fires once, even if it leads back into this
        // method. An empty hook afterwards also tells the test that it was reached.
        if (onPipelineId)
            std::exchange(onPipelineId, nullptr)();
        return MediaStreamSourceManager::defaultPipelineId();
    }
};

} // namespace

// The stream may end on the stream control's thread while the layout thread reports a rebuild of
// the sources to the observer: the ended observer must not take the rebuilt pipelines.
TEST_F(SourceManagerTest, AStreamThatEndsWhileALayoutChangeIsReportedTakesNoPipelines)
{
    configure();
    // Only the observer under test asks this manager; attaching and counting stay with the host's
    // manager. Both share the same sources.
    auto hooked = std::make_shared<HookedSourceManager>(host.plugins.system(), host.sources);
    auto made = observer(1, hooked);
    auto other = observer(0);
    host.sourceManager->attachObserver(made);
    host.sourceManager->attachObserver(other);
    // The end comes while the layout thread is inside the observer's report.
    hooked->onPipelineId = [&] { made->disconnect(); };
    // Starts the rebuild, whose report asks the armed hook for the pipeline id. The hook is set
    // only after the attaching, so that an earlier question can't use it up.
    host.sources->layoutChanged();
    // The checks below need the report to be over; waiting also keeps the hook from being read
    // while another thread changes it.
    host.sources->waitForThreadToExit();
    // Without this the test would pass without having tested anything if the report stopped asking
    // for the id.
    ASSERT_FALSE(hooked->onPipelineId) << "the report never asked for the pipeline id";
    ASSERT_TRUE(host.sources->hasPipeline(0, "Default"));
    const std::weak_ptr<Pipeline::IEncodePipeline> pipeline = host.sources->getPipeline(0, "Default");
    host.sourceManager->notifyDisconnect(made);
    host.sourceManager->notifyDisconnect(other);
    other->disconnect();
    EXPECT_FALSE(host.sourceManager->isActive());
    EXPECT_TRUE(pipeline.expired()) << "the ended observer took the rebuilt pipeline";
}

// ---- the service and the stream control on loopback TLS -----------------------------------------

struct CapabilityCase {
    const char* name;
    // Names of the encoders the host is to offer; an empty list leaves H.264 without an encoder.
    std::vector<std::string> encoders;
    // Property text, "1" or "0", as it is written to the connection.
    const char* h264Enabled;
    const char* expected;
};

// The loopback fixture is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CapabilityTable : public LegacyProtocol::Testing::SenderLoopbackTest,
                        public ::testing::WithParamInterface<CapabilityCase> {};

// The receiver's query over TLS, before any video stream exists: the legacy codecs always, H.264
// only with an encoder the probe finds and H.264 enabled.
TEST_P(CapabilityTable, InactiveSenderAnswersWhatItsEncodersCanDo)
{
    const CapabilityCase& row = GetParam();
    MediaStreamSenderHost::Options options;
    options.capturerPlugin = SYNTHETIC_CAPTURER_PLUGIN;
    options.encoders = row.encoders;
    MediaStreamSenderHost host(options);
    auto attached = host.attach(*m_loop, 1, false);
    // Set before the start and the query, so the answer is worked out with the row's setting.
    attached.connection->set("ImageCodec.IsH264Enabled", row.h264Enabled);
    ASSERT_TRUE(attached.service->start());
    const auto proxy = m_loop->receiverSystem->streamControlProxy();
    EXPECT_EQ(proxy->getCapabilities(), row.expected);
    // Asked again, the answer stays (a found encoder is not probed again).
    EXPECT_EQ(proxy->getCapabilities(), row.expected);
    attached.service->stop();
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, CapabilityTable,
    ::testing::Values(CapabilityCase{"NoH264Encoder", {}, "1", "enctype:NC2;"},
                      CapabilityCase{"CpuEncoder", {"MFXEncoder"}, "1", "enctype:NC2;enctype:H264cpu;"},
                      CapabilityCase{"GpuEncoder", {"NvEncoder"}, "1", "enctype:NC2;enctype:H264gpu;"},
                      CapabilityCase{"BothEncoders",
                                     {"NvEncoder", "MFXEncoder"},
                                     "1",
                                     "enctype:NC2;enctype:H264gpu;enctype:H264cpu;"},
                      CapabilityCase{"H264Disabled", {"MFXEncoder"}, "0", "enctype:NC2;"}),
    [](const auto& info) { return std::string(info.param.name); });

// CPU mode gives the cpu encoder type alone, while GPU mode also announces the grid capture type.
// An unspecified mode counts as GPU. The two legacy codecs give the same answer whatever the mode,
// and an unknown codec gives an empty string, not an error.
TEST(StreamControlTest, ActiveCodecTranslatesToItsCapability)
{
    struct Row {
        const char* codec;
        ProcessingMode mode;
        const char* expected;
    };
    for (const Row& row : {Row{"H264", ProcessingMode::CPU, "enctype:H264cpu;"},
                           Row{"H264", ProcessingMode::GPU, "captype:grid;enctype:H264gpu;"},
                           Row{"H264", ProcessingMode::Unspecified, "captype:grid;enctype:H264gpu;"},
                           Row{"Tavix3", ProcessingMode::CPU, "enctype:NC2;"},
                           Row{"RERUZ", ProcessingMode::GPU, "enctype:NC2;"}, Row{"VP9", ProcessingMode::CPU, ""}}) {
        CodecInformation codec;
        codec.name = row.codec;
        EXPECT_EQ(StreamControl::translateToCapabilities(codec, row.mode), row.expected) << row.codec;
    }
}

class ServiceTest : public LegacyProtocol::Testing::SenderLoopbackTest {
protected:
    static MediaStreamSenderHost::Options options()
    {
        MediaStreamSenderHost::Options options;
        options.capturerPlugin = SYNTHETIC_CAPTURER_PLUGIN;
        return options;
    }
};

// The setting is matched by whole, case-sensitive words separated by spaces: "mediastream" and
// "MediaStreams" do not count, while a doubled space does no harm.
TEST_F(ServiceTest, StartNeedsMediaStreamAmongTheAllowedOverrides)
{
    MediaStreamSenderHost host(options());
    auto attached = host.attach(*m_loop, 1, false);
    EXPECT_EQ(attached.service->features(), 18u);
    EXPECT_EQ(attached.service->mode(), 2u);
    EXPECT_EQ(attached.service->getId(), "Mediastream Service");
    for (const char* refused : {"DisplayStream", "mediastream", "MediaStreams"}) {
        attached.connection->set("Legacy.Video.AllowOverride", refused);
        try {
            attached.service->start();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "started with '" << refused << "'";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "Not allowed to override the media stream") << refused;
        }
        // A refused start must not leave a stream control behind.
        EXPECT_FALSE(attached.service->streamControl()) << refused;
    }
    for (const char* allowed : {"DisplayStream MediaStream", "DisplayStream  MediaStream", "MediaStream"}) {
        attached.connection->set("Legacy.Video.AllowOverride", allowed);
        // The service is not stopped between the rows, so this also covers starting one that is
        // already running.
        EXPECT_TRUE(attached.service->start()) << allowed;
        EXPECT_TRUE(attached.service->streamControl()) << allowed;
    }
    // A restarted service replaces its stream control as the servant's router; stopped, the
    // servant has no router left.
    const auto first = std::weak_ptr<StreamControl>(attached.service->streamControl());
    // The test keeps only a weak pointer to the old stream control, so its expiry shows that
    // neither the service nor the servant holds it any longer.
    attached.service->start();
    EXPECT_TRUE(first.expired());
    const auto proxy = m_loop->receiverSystem->streamControlProxy();
    EXPECT_EQ(proxy->getCapabilities(), "enctype:NC2;enctype:H264cpu;");
    attached.service->stop();
    // The proxy itself stays usable; it is the call that fails once the service is stopped.
    EXPECT_THROW(proxy->getCapabilities(), std::exception);
    EXPECT_THROW(attached.service->initialize(std::shared_ptr<ISenderSystem>()), Utilities::Exception);
}

// The service is created but never initialised, so start has to throw and must leave no stream
// control.
TEST_F(ServiceTest, StartBeforeInitializeInstallsNothing)
{
    MediaStreamSenderHost host(options());
    SenderConnection connection(m_loop->senderNetwork, 1, host.plugins.properties()->createSubProperties("Early"),
                                host.statistics);
    auto service = std::dynamic_pointer_cast<MediaStreamService>(MediaStream::createService(&connection, host.objects));
    // The cast gives null if the factory returns another type, and the calls below would
    // dereference it.
    ASSERT_TRUE(service);
    EXPECT_THROW(service->start(), Utilities::Exception);
    EXPECT_FALSE(service->streamControl());
    EXPECT_THROW(MediaStream::createService(&connection, {}), Utilities::Exception);
}

// A receiver's video plane that keeps the slice index and count of every call. Any thread.
class CountingVideoPlane : public MediaStream::IMediaPlane {
public:
    // Runs on a thread of the Ice runtime. Index and count are widened to int for easy comparison,
    // the media data is ignored, and only the latest sequence is kept.
    void sendData(const MediaStream::StreamSequence& sequence, Ice::Byte index, Ice::Byte count,
                  const MediaStream::MediaData&, const Ice::Current&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.emplace_back(index, count);
        m_sequence = std::vector<Ice::Long>(sequence.begin(), sequence.end());
    }
    // Returns a copy made under the lock, so the test can compare it while further calls arrive.
    std::vector<std::pair<int, int>> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<Ice::Long> sequence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sequence;
    }

private:
    // Guards both the call list and the sequence.
    std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_calls;
    std::vector<Ice::Long> m_sequence;
};

// A frame before the receiver connected its media source is reported and asks for a whole next
// frame; a slice id wider than its byte on the wire is refused, not cut; the rest arrive with the
// stream sequence, which a restarted stream draws anew.
TEST_F(ServiceTest, ManagerObserverSendsOnlyWhatTheWireCanCarry)
{
    MediaStreamSenderHost host(options());
    IceUtil::Handle<CountingVideoPlane> plane = new CountingVideoPlane();
    // The identity has to match the first name in PlaneIds below, by which the observer addresses
    // its video plane.
    m_loop->senderAdapter->add(plane, Ice::stringToIdentity("countedVideo"));
    SenderConnection connection(m_loop->senderNetwork, 1, host.plugins.properties()->createSubProperties("Counted"),
                                host.statistics);
    auto observer = std::make_shared<MediaStreamManagerObserver>(
        ConnectionHolder{&connection, "counted"}, PlaneIds{"countedVideo", "countedCursor", "countedNotice"},
        host.sourceManager);
    EXPECT_EQ(observer->getId(), "counted-MediaStreamManagerObserver");
    // No receiver is connected yet, so false comes back and exactly one issue is recorded.
    EXPECT_FALSE(observer->onStreamProduced(0, {1, 2, 3}));
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].recommendation, 0);

    Ice::Current current;
    // The observer takes its receiver connection from the call's context; here a connection made
    // by the loopback supplies it.
    current.con = m_loop->senderService("StreamControl")->ice_getConnection();
    observer->connect(current);
    // An empty context has no connection and is refused; the one set before stays in use, as the
    // frames below still arrive.
    EXPECT_THROW(observer->connect(Ice::Current()), IceUtil::NullHandleException);
    // Cut to a byte, 300 would arrive as slice 44. The result is still true, so true does not mean
    // that the frame was sent.
    EXPECT_TRUE(observer->onStreamProduced(300, {1, 2, 3}));
    EXPECT_TRUE(observer->onStreamProduced(3, {1, 2, 3}));
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return !plane->calls().empty(); }));
    // Delivery is asynchronous. Once no call is unanswered, a wrongly sent slice 300 would be in
    // the list too, which makes the exact comparison below meaningful.
    EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return observer->unansweredCalls() == 0; }));
    EXPECT_EQ(plane->calls(), (std::vector<std::pair<int, int>>{{3, 0}}));
    const auto first = plane->sequence();
    EXPECT_EQ(first, observer->streamSequence());
    // A restart must change the sequence, so frames of the old stream can be told from those of
    // the new one.
    observer->onStreamStarted();
    EXPECT_NE(observer->streamSequence(), first);
    // Disconnected, it lets go of the connection: nothing more is reported or started.
    observer->disconnect();
    EXPECT_FALSE(observer->isAttachedToPrimary());
    // Again false, but this time without a new issue: the count checked below is still the one
    // from the first frame.
    EXPECT_FALSE(observer->onStreamProduced(0, {1}));
    observer->start();
    EXPECT_EQ(connection.issues().size(), 1u);
    // Takes the plane out of the fixture's adapter, which otherwise would go on holding it.
    m_loop->senderAdapter->remove(Ice::stringToIdentity("countedVideo"));
}

} // namespace
