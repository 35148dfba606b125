// The session's legacy callback object: driven by a sender over TLS through the legacy layer's
// receiver service with real RERUZ, ZaDore and JPEG-LS payloads into a decoding display, the
// codec choice and its text form, a sender's copy into the display's own decoder state, the copy
// rate on a hand-moved clock, the cursor conversions of both roads, and what a disconnecting
// object still does.
#include "receiver/session/tests/SessionTestSupport.h"

#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/SurfaceRenderState.h"
#include "receiver/session/CursorShapeConversion.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Math/testing/ManualSteadyClock.h"
#include "video/decoder/DecoderImpl.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <atomic>

namespace SessionTesting {
namespace {

using LegacyProtocol::ImageCodec;
using Receiver::ReceiverImpl;
using Receiver::Testing::ComponentDisplayModel;
using Receiver::Testing::DecodingDecoderState;
using Utilities::Testing::LogCapture;
using Utilities::Testing::ManualSteadyClock;

// The tile loops below do not clip, so both sides must stay multiples of kTile. 96 by 64 in steps
// of 32 gives three columns and two rows, six tiles to an update.
constexpr uint32_t kWidth = 96, kHeight = 64, kTile = 32;

// A session whose connection properties are a set of the test's own and whose syncs are counted.
class ProbeSession : public Receiver::ReceiverSession {
public:
    using ReceiverSession::ReceiverSession;
    // Without a set of the test's own, the session's: with no connection, the global system.
    std::shared_ptr<Utilities::IProperties> getConnectionProperties() override
    {
        // A test that resets the pointer takes the second branch on purpose; the codec report test
        // below relies on it.
        return connectionProperties ? connectionProperties : ReceiverSession::getConnectionProperties();
    }
    // The call is counted and then passed on, so the session's own sync still runs and the count
    // can be compared with what the object was asked to do.
    void sync() override
    {
        ++syncs;
        ReceiverSession::sync();
    }
    // The codec name is registered with an empty text, so reading it before the object has
    // reported a codec gives "" and not an unknown name.
    std::shared_ptr<Utilities::IProperties> connectionProperties = std::make_shared<Utilities::PropertiesSystem>(
        "Connection", std::initializer_list<PropertyInfo>{settingInfo("Legacy.Video.DisplayStream.ActiveCodec", "")});
    std::atomic<int> syncs{0};
};

// The display model a session gets: a decoding decoder state, resolution, floor and render.
struct DecodingDisplay {
    // Each double is registered under the component id of its interface, which is how code holding
    // just the model finds it. The typed pointers stay here so that a test can read counters and
    // values from the same objects.
    DecodingDisplay()
    {
        decoder = new DecodingDecoderState(model.get(), kWidth, kHeight);
        resolution = new Receiver::Testing::FakeResolutionState(model.get(), nullptr, "resolution");
        floor = new Receiver::Testing::FakeFloorControlState(model.get(), nullptr, "floor");
        render = new Receiver::Testing::FakeRenderState(model.get(), nullptr, "render");
        model->add(Receiver::componentId<Receiver::IDecoderState>(), decoder);
        model->add(Receiver::componentId<Receiver::IResolutionState>(), resolution);
        model->add(Receiver::componentId<Receiver::IFloorControlState>(), floor);
        model->add(Receiver::componentId<Receiver::IRenderState>(), render);
    }
    // Member initialisers run before the constructor body, so the model already exists when the
    // body hands model.get() to the doubles.
    std::shared_ptr<ComponentDisplayModel> model = std::make_shared<ComponentDisplayModel>();
    DecodingDecoderState* decoder;
    Receiver::Testing::FakeResolutionState* resolution;
    Receiver::Testing::FakeFloorControlState* floor;
    Receiver::Testing::FakeRenderState* render;
};

// Set-up and tear-down are plain functions, not SetUp and TearDown overrides, so that the direct
// tests and the wire tests can each call them at the right point of their own sequence.
class ReceiverImplFixture : public SessionHarness {
protected:
    // The object draws into model, or into the decoding double when none is given.
    void setUpImpl(std::shared_ptr<Receiver::IDisplayModel> model = nullptr)
    {
        if (!model)
            model = m_display.model;
        setUpSession();
        // The codec order is registered with the object's own default text, which the codec choice
        // tests then replace through setSetting.
        m_properties->registerProperty(
            settingInfo("Legacy.Video.DisplayStream.PreferredCodecOrder", ReceiverImpl::kDefaultCodecOrder),
            Utilities::IProperty::DEFAULT);
        // The session and the object must be given the same model; otherwise what one changes
        // would not show in the components the other uses.
        m_collaborators.displayModel = model;
        m_probe = std::make_unique<ProbeSession>(nullptr, "ReceiverSession", m_collaborators);
        // The object works on the probe by reference and reads time from the manual clock. It is
        // held by a shared_ptr because the wire tests install it as weak_ptr routers.
        m_impl = std::make_shared<ReceiverImpl>(*m_probe, model, m_clock);
    }
    // The reverse of set-up: the object goes before the session it refers to, and the session
    // before the harness beneath it.
    void tearDownImpl()
    {
        m_impl.reset();
        m_probe.reset();
        tearDownSession();
    }
    // Reads the test's own property set directly, so it must not be called once a test has reset
    // connectionProperties.
    std::string activeCodec() const
    {
        return m_probe->connectionProperties->getPropertyValue("Legacy.Video.DisplayStream.ActiveCodec");
    }

    DecodingDisplay m_display;
    // Time stands still until a test advances this clock, which makes the borders of the copy rate
    // window exact to the millisecond.
    std::shared_ptr<ManualSteadyClock> m_clock = ManualSteadyClock::make();
    std::unique_ptr<ProbeSession> m_probe;
    std::shared_ptr<ReceiverImpl> m_impl;
};

class ReceiverImplTest : public ::testing::Test, public ReceiverImplFixture {
protected:
    void SetUp() override { setUpImpl(); }
    void TearDown() override { tearDownImpl(); }
};

// --- through the receiver service, over TLS -------------------------------------------------

class ReceiverImplWire : public LegacyProtocol::Testing::SenderLoopbackTest, public ReceiverImplFixture {
protected:
    // The loopback comes first because the routers are installed on its receiver system.
    // displayModel() is asked for here and not in a constructor, so that the override of a derived
    // fixture is the one called.
    void SetUp() override
    {
        SenderLoopbackTest::SetUp();
        setUpImpl(displayModel());
        auto& service = m_loop->receiverSystem->receiver();
        // One object serves as the control, video and floor router. The routers are passed as weak
        // pointers, so installing them does not keep the object alive past tearDownImpl().
        service.installRouter(std::weak_ptr<IReceiverControlRouter>(m_impl));
        service.installRouter(std::weak_ptr<IReceiverVideoRouter>(m_impl));
        service.installRouter(std::weak_ptr<IReceiverFloorControlRouter>(m_impl));
        m_sender = LegacyProtocolFactory::createReceiverProxy(m_loop->senderMain->callback());
    }
    // The sender is dropped and the loopback taken down while the routers' target still exists;
    // the object and its session follow after that.
    void TearDown() override
    {
        m_sender.reset();
        SenderLoopbackTest::TearDown();
        tearDownImpl();
    }

    // A null model tells setUpImpl() to use the decoding double; a derived fixture can supply its
    // own model instead.
    virtual std::shared_ptr<Receiver::IDisplayModel> displayModel() { return nullptr; }

    std::shared_ptr<IReceiverProxy> m_sender;
};

class ReceiverImplWireTest : public ReceiverImplWire, public ::testing::WithParamInterface<ImageCodec> {};

// The same payloads decoded by one decoder straight into a surface.
LegacyDecoderTesting::Surface referenceDecode(ImageCodec codec, const LegacyDecoderTesting::Picture& picture)
{
    LegacyDecoderTesting::Surface surface(kWidth, kHeight);
    // No session and no wire take part here, so a difference from the reference points to the path
    // between sender and surface. One decoder takes the tiles in the same row by row order in
    // which the test sends them.
    OrvCodec::DecoderImpl decoder;
    decoder.setCodec(codec);
    for (uint32_t y = 0; y < kHeight; y += kTile)
        for (uint32_t x = 0; x < kWidth; x += kTile) {
            auto payload = LegacyDecoderTesting::encodeUpdate(codec, picture, x, y, kTile, kTile);
            auto input = std::make_shared<Imagery::Image>();
            // The image just points at the encoded bytes, so payload has to live until decode()
            // returns.
            input->data = payload.data();
            input->dataLength = payload.size();
            input->x = x;
            input->y = y;
            input->width = kTile;
            input->height = kTile;
            // byteSize is the size of the decoded tile, 32 * 32 * 4 = 4096 bytes, while dataLength
            // above is the length of the encoded payload. The stride below is counted in pixels.
            input->byteSize = kTile * kTile * 4;
            input->pixelStride = kTile;
            EXPECT_TRUE(decoder.decode(input, surface.image()));
        }
    return surface;
}

TEST_P(ReceiverImplWireTest, TheSurfaceEqualsAReferenceDecodeOfTheSendersTiles)
{
    const ImageCodec codec = GetParam();
    const auto picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    // Counted while sending, because the end of the update must name the number of pieces: six for
    // this picture.
    int pieces = 0;
    m_sender->beginImageUpdate();
    for (uint32_t y = 0; y < kHeight; y += kTile)
        for (uint32_t x = 0; x < kWidth; x += kTile, ++pieces)
            m_sender->putImageUpdate(codec, short(x), short(y), short(kTile), short(kTile),
                                     LegacyDecoderTesting::encodeUpdate(codec, picture, x, y, kTile, kTile));
    m_sender->endImageUpdate(pieces);
    m_sender->flushBatches();
    // The wait is on the decoder state's count of finished updates, so the surface is compared
    // after the update has ended there and not after a guessed delay.
    ASSERT_TRUE(pumpUntil([&] { return m_display.decoder->ends.load() == 1; }));

    const auto reference = referenceDecode(codec, picture);
    EXPECT_EQ(m_display.decoder->failedPieces.load(), 0);
    EXPECT_EQ(m_display.decoder->surface.pixels, reference.pixels);
    EXPECT_EQ(m_impl->getCodec(), codec);
    EXPECT_EQ(activeCodec(), Cxx::getParser<ImageCodec>().toString(codec));
    // Six pieces and their end must give at least seven syncs. This is a lower bound, so further
    // syncs do not fail the test.
    EXPECT_GE(m_probe->syncs.load(), pieces + 1);

    // A copy of the first tile onto the last moves exactly those pixels.
    m_sender->beginImageUpdate();
    // The source is the tile at (0, 0) and the destination the one at (64, 32), the last of the
    // six.
    m_sender->putCopy(0, 0, short(kTile), short(kTile), short(kWidth - kTile), short(kHeight - kTile));
    m_sender->endImageUpdate(1);
    m_sender->flushBatches();
    ASSERT_TRUE(pumpUntil([&] { return m_display.decoder->ends.load() == 2; }));
    const auto& surface = m_display.decoder->surface;
    // The moved tile is compared with the reference's first tile, which the surface was shown to
    // equal above. ASSERT stops at the first wrong pixel and prints its place, where EXPECT could
    // report up to 1024 of them.
    for (uint32_t y = 0; y < kTile; ++y)
        for (uint32_t x = 0; x < kTile; ++x)
            ASSERT_EQ(surface.at(kWidth - kTile + x, kHeight - kTile + y), reference.at(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Codecs, ReceiverImplWireTest,
                         ::testing::Values(LegacyProtocol::RAW, LegacyProtocol::Tavix2, LegacyProtocol::Tavix3,
                                           LegacyProtocol::JPEGLS1),
                         [](const auto& info) { return Cxx::getParser<ImageCodec>().toString(info.param); });

// The display a real connection draws into: the display's own decoder state and resolution, a
// render state that keeps real surfaces in memory, and the display's face of the session.
class RealDisplayWireTest : public ReceiverImplWire {
protected:
    static constexpr int kSurfaceWidth = 64, kSurfaceHeight = 48;

    // Called from the base SetUp, before the session and the object exist, since both are given
    // the model made here. Decoder, resolution and floor states come from DisplayModel's own
    // makers; rendering, input and tablet are doubles.
    std::shared_ptr<Receiver::IDisplayModel> displayModel() override
    {
        using namespace Receiver;
        // Set before the model is built, so that its components meet a connected display session
        // from the start.
        m_displaySession.connected = true;
        m_model = std::make_shared<DisplayModel>(
            m_displaySession,
            std::vector<DisplayModel::ComponentMaker>{
                [this](IDisplaySession&, IDisplayModel* m) { return new Testing::SurfaceRenderState(m, m_renderer); },
                &DisplayModel::makeFloorControlState,
                &DisplayModel::makeDecoderState,
                &DisplayModel::makeResolutionState,
                [](IDisplaySession&, IDisplayModel* m) { return new Testing::FakeInputState(m, nullptr, "input"); },
                [](IDisplaySession&, IDisplayModel* m) { return new Testing::FakeTabletState(m, nullptr, "tablet"); },
            });
        m_model->initialize(nullptr);
        m_model->getComponent<IResolutionState>().setResolution(kSurfaceWidth, kSurfaceHeight, false);
        m_model->onConnect();
        return m_model;
    }
    void TearDown() override
    {
        ReceiverImplWire::TearDown();
        // The model goes before the display session it was given.
        m_model->onDisconnect();
        // The collaborators hold a second shared_ptr to the model. Unless it is dropped too,
        // resetting m_model would not destroy the model here.
        m_collaborators.displayModel.reset();
        m_model.reset();
    }

    // Rows are found through the surface's stride, which may exceed its width: pixel (40, 30) is
    // at index 30 * stride + 40. The mask drops the top byte, so expected colours are written as
    // 24 bits.
    uint32_t pixel(int x, int y)
    {
        const auto surface = m_model->getComponent<Receiver::IDecoderState>().getPrimarySurface();
        const auto* bits = reinterpret_cast<const uint32_t*>(surface->getBits());
        return bits[size_t(y) * surface->getPixelStride() + size_t(x)] & 0xFFFFFFu;
    }
    // One update as the sender sends it, over, once the display has shown it.
    bool sendUpdate(const std::function<int()>& pieces)
    {
        // The count is read before anything is sent, so a render that follows quickly cannot be
        // missed by the wait for shown + 1.
        const int shown = m_renderer->batchRenders.load();
        m_sender->beginImageUpdate();
        // pieces() is evaluated as the argument, hence after beginImageUpdate() and before
        // endImageUpdate() is called. It sends the pieces and returns how many there were.
        m_sender->endImageUpdate(pieces());
        m_sender->flushBatches();
        return pumpUntil([&] { return m_renderer->batchRenders.load() == shown + 1; });
    }

    // Declared before m_model, so that even by member order it is destroyed after the model that
    // refers to it.
    Receiver::Testing::FakeReceiverSession m_displaySession;
    std::shared_ptr<Receiver::Testing::SurfaceRenderer> m_renderer =
        std::make_shared<Receiver::Testing::SurfaceRenderer>();
    std::shared_ptr<Receiver::DisplayModel> m_model;
};

// The sender's copy names its source first; the pixels must move from there, not onto it.
TEST_F(RealDisplayWireTest, ASendersCopyMovesThePixelsOfItsSourceToItsDestination)
{
    // Must differ from 0, which is what an untouched pixel reads as in the checks below.
    constexpr uint32_t kColour = 0x336699u;
    ASSERT_TRUE(sendUpdate([&] {
        m_sender->putImageUpdate(LegacyProtocol::RAW, 0, 0, 8, 8,
                                 LegacyDecoderTesting::encodeUpdate(
                                     LegacyProtocol::RAW, LegacyDecoderTesting::Picture(8, 8, kColour), 0, 0, 8, 8));
        return 1;
    }));
    ASSERT_EQ(pixel(0, 0), kColour);
    // The destination is shown to be blank first, so finding the colour there later can come from
    // nothing but the copy.
    ASSERT_EQ(pixel(40, 30), 0u);

    ASSERT_TRUE(sendUpdate([&] {
        // Copies 8 by 8 pixels from (0, 0) to (40, 30), covering x 40 to 47 and y 30 to 37. Hence
        // (47, 37) is the last pixel inside and (48, 38) lies just outside. With the two places
        // swapped, the blank area would overwrite the source and pixel (0, 0) would read 0.
        m_sender->putCopy(0, 0, 8, 8, 40, 30);
        return 1;
    }));
    EXPECT_EQ(pixel(40, 30), kColour);
    EXPECT_EQ(pixel(47, 37), kColour);
    EXPECT_EQ(pixel(48, 38), 0u) << "only the 8x8 rectangle moves";
    EXPECT_EQ(pixel(0, 0), kColour) << "the source keeps its pixels";
    EXPECT_EQ(pixel(7, 7), kColour);
}

TEST_F(ReceiverImplTest, ControlCallbacksReachTheSessionAndItsSignals)
{
    std::vector<std::string> heard;
    // A connection to a lambda without a context object is a direct one, so the entries are in
    // heard by the time the calls below return.
    QObject::connect(
        m_probe.get(), &Receiver::IReceiverSession::signalReconnect,
        [&](Receiver::IReceiverSession&, const std::string& cookie) { heard.push_back("signal " + cookie); });
    QObject::connect(m_probe.get(), &Receiver::IReceiverSession::signalDisconnectBySender,
                     [&](Receiver::IReceiverSession&) { heard.push_back("disconnect"); });
    // The answer travels back through the reference parameter, which works because the slot runs
    // before the emitting call returns.
    QObject::connect(m_probe.get(), &Receiver::IReceiverSession::signalGetPamResponse,
                     [](Receiver::IReceiverSession&, const LegacyProtocol::PamMessage& message, std::string& answer) {
                         answer = "answer to " + message.text;
                     });
    struct Recorder {
        std::vector<std::string>* heard;
        void onReconnecting() { heard->push_back("reconnecting"); }
    } recorder{&heard};
    // reconnectingSignal is not a Qt signal; it takes a slot object bound to a member function,
    // hence the small recorder.
    OrvUtils::CSlot<Recorder> reconnecting(&recorder, &Recorder::onReconnecting);
    m_probe->reconnectingSignal.connect(reconnecting);

    LogCapture log;
    m_impl->reconnect("cookie-1");
    m_impl->disconnect();
    m_impl->setReconnectCookie("secret-cookie");
    // One reconnect is heard twice, first on the Qt signal with its cookie and then on
    // reconnectingSignal. Storing a cookie adds no entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"signal cookie-1", "reconnecting", "disconnect"}));
    EXPECT_EQ(m_probe->getReconnectCookie(), "secret-cookie");
    // The call itself must show in the log, but the value of the cookie must not.
    EXPECT_FALSE(log.anyLineHolds("secret-cookie"));
    EXPECT_TRUE(log.anyLineHolds("ReceiverImpl::setReconnectCookie"));

    std::vector<std::string> answers;
    // Two prompts give two answers in the order of the prompts, so the signal is raised once per
    // message.
    m_impl->getPamResponse({{0, "Password:"}, {1, "Name:"}}, answers);
    EXPECT_EQ(answers, (std::vector<std::string>{"answer to Password:", "answer to Name:"}));
    EXPECT_EQ(m_impl->getVordaReceiverVersion(), "20.4.2.9063");

    // One call has to reach three places: the log, the resolution state of the display and the
    // session's updated flag.
    m_impl->changeDisplayResolution({1920, 1080});
    EXPECT_TRUE(log.anyLineHolds("ReceiverImpl::changeDisplayResolution - WxH = 1920x1080"));
    EXPECT_EQ(m_display.resolution->resolution, QSize(1920, 1080));
    EXPECT_TRUE(m_probe->getScreenResolutionUpdated());
    m_impl->setFloorOwner(false);
    EXPECT_FALSE(m_display.floor->owner);
}

TEST_F(ReceiverImplTest, ADisconnectingObjectStampsTheSyncPulseAndPassesOnlyCopies)
{
    EXPECT_EQ(m_impl->getCodec(), LegacyProtocol::RAW);
    EXPECT_EQ(m_impl->getCopyRate(), 1);
    m_impl->prepareForDisconnect();
    const int syncsBefore = m_probe->syncs.load();
    // The three bytes are no real payload. They do no harm because the piece is dropped before the
    // codec is switched or reported, as the RAW and "" checks below show.
    m_impl->putImageUpdate(LegacyProtocol::Tavix3, 0, 0, 8, 8, {1, 2, 3});
    m_impl->putCopy(0, 0, 8, 8, 8, 8);
    m_impl->endImageUpdate(2);
    // The three calls together add exactly one sync, unlike the connected case, where the wire
    // test expects at least one more than there are pieces.
    EXPECT_EQ(m_probe->syncs.load(), syncsBefore + 1);
    EXPECT_EQ(m_impl->getCodec(), LegacyProtocol::RAW);
    EXPECT_EQ(activeCodec(), "");
    // The copy still reaches the decoder state, which decides whether it is applied.
    EXPECT_EQ(m_display.decoder->copies.load(), 1);
    EXPECT_EQ(m_display.decoder->ends.load(), 0);
}

TEST_F(ReceiverImplTest, TheActiveCodecIsWrittenOnlyWhenTheCodecChanges)
{
    // Pieces without size or data are enough here, since the codec report depends on the codec
    // argument and not on pixels.
    const std::vector<unsigned char> none;
    // The first update is reported even when it carries the codec an object starts with.
    m_impl->putImageUpdate(LegacyProtocol::RAW, 0, 0, 0, 0, none);
    EXPECT_EQ(activeCodec(), "RAW");
    m_impl->putImageUpdate(LegacyProtocol::Tavix3, 0, 0, 0, 0, none);
    EXPECT_EQ(activeCodec(), "Tavix3");
    // A value written by hand shows whether the object writes again: the repeated Tavix3 must
    // leave it, and the change to JPEGLS1 must replace it.
    m_probe->connectionProperties->setPropertyValue("Legacy.Video.DisplayStream.ActiveCodec", "marker",
                                                    Utilities::IProperty::CODE);
    m_impl->putImageUpdate(LegacyProtocol::Tavix3, 0, 0, 0, 0, none);
    EXPECT_EQ(activeCodec(), "marker");
    m_impl->putImageUpdate(LegacyProtocol::JPEGLS1, 0, 0, 0, 0, none);
    EXPECT_EQ(activeCodec(), "JPEGLS1");
}

// The codec report is the connection's business: when it fails (the properties system has gone,
// or the connection's set lacks the name) the piece is still drawn and its update ends at once.
TEST_F(ReceiverImplTest, APieceIsDrawnWhenTheCodecReportFails)
{
    struct Case {
        const char* name;
        std::function<void(ProbeSession&)> breakReport;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"properties system expired",
         [](ProbeSession& probe) {
             // Without a set of its own the probe falls back to the session's, which with no
             // connection is the global system; clearing that instance as well leaves nothing to
             // write to.
             probe.connectionProperties.reset();
             PropertiesGlobalAccessor::ClearInstance();
         },
         "Properties system has expired"},
        {"the name is not in the connection's set",
         [](ProbeSession& probe) {
             // Here the set exists but lacks the codec name, so the write fails at the lookup.
             probe.connectionProperties = std::make_shared<Utilities::PropertiesSystem>(
                 "Connection", std::initializer_list<PropertyInfo>{settingInfo("Other", "")});
         },
         "No property registered with name"},
    };
    constexpr uint32_t kColour = 0x204080u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh session, as the one before may have cleared the global
        // properties. The first pass replaces what the framework set up, and the framework's own
        // TearDown closes the last.
        TearDown();
        SetUp();
        c.breakReport(*m_probe);
        LogCapture log(Utilities::Log::WARN);
        // m_display is not rebuilt between cases, so its count carries over, 0 and then 1, and has
        // to be compared with a starting value.
        const int ends = m_display.decoder->ends.load();
        const auto start = std::chrono::steady_clock::now();
        m_impl->putImageUpdate(LegacyProtocol::RAW, 8, 8, 8, 8,
                               LegacyDecoderTesting::encodeUpdate(
                                   LegacyProtocol::RAW, LegacyDecoderTesting::Picture(8, 8, kColour), 0, 0, 8, 8));
        m_impl->endImageUpdate(1);
        // endImageUpdate(1) announces one piece, so a piece that was not counted would show up as
        // a long wait. Real time is measured, because m_clock does not move by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the piece was lost";
        EXPECT_EQ(m_display.decoder->ends.load(), ends + 1);
        EXPECT_EQ(m_display.decoder->surface.at(8, 8) & 0xFFFFFFu, kColour);
        // The piece covers 8 to 15 in both directions, so its first and last pixels are checked.
        EXPECT_EQ(m_display.decoder->surface.at(15, 15) & 0xFFFFFFu, kColour);
        EXPECT_TRUE(log.anyLineHolds("Legacy.Video.DisplayStream.ActiveCodec not written"));
        EXPECT_TRUE(log.anyLineHolds(c.logged));
    }
}

// --- codec choice and its text ----------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::vector<ImageCodec> offered;
    const char* order;
    ImageCodec expected;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the row's name instead of its raw bytes.
void PrintTo(const ChoiceCase& row, std::ostream* out)
{
    *out << row.name;
}

class ChooseCodecTest : public ReceiverImplTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChooseCodecTest, TheFirstPreferredCodecTheSenderOffers)
{
    // Set after the object was built, so chooseCodec() must read the order when it is called and
    // not keep it from construction.
    setSetting("Legacy.Video.DisplayStream.PreferredCodecOrder", GetParam().order);
    EXPECT_EQ(m_impl->chooseCodec(GetParam().offered), GetParam().expected);
}

// The order decides, not the offer: "RAW Tavix3" picks RAW though Tavix3 is offered first. When
// nothing matches, the result is Tavix3 even if the sender did not offer it, as BlankOrder and
// NoMatch show. A double blank makes no entry of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseCodecTest,
    ::testing::Values(
        ChoiceCase{"LosslessOffer",
                   {LegacyProtocol::RAW, LegacyProtocol::JPEGLS1},
                   "Tavix3 Tavix2 JPEGLS1 RAW",
                   LegacyProtocol::JPEGLS1},
        ChoiceCase{"OlderSender", {LegacyProtocol::Tavix2}, "Tavix3 Tavix2 JPEGLS1 RAW", LegacyProtocol::Tavix2},
        ChoiceCase{"OnlyRaw", {LegacyProtocol::RAW}, "Tavix3 Tavix2 JPEGLS1 RAW", LegacyProtocol::RAW},
        ChoiceCase{"NothingOffered", {}, "Tavix3 Tavix2 JPEGLS1 RAW", LegacyProtocol::Tavix3},
        ChoiceCase{"BlankOrder", {LegacyProtocol::RAW}, " ", LegacyProtocol::Tavix3},
        ChoiceCase{"NoMatch", {LegacyProtocol::Tavix2}, "JPEGLS1 RAW", LegacyProtocol::Tavix3},
        ChoiceCase{"OrderNotOffer", {LegacyProtocol::Tavix3, LegacyProtocol::RAW}, "RAW Tavix3", LegacyProtocol::RAW},
        ChoiceCase{"UnknownWordsSkipped", {LegacyProtocol::RAW}, "Tavix9  RAW", LegacyProtocol::RAW}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodecListTextTest, EachNameIsFollowedByABlankAndReadsBackInOrder)
{
    const struct {
        const char* name;
        std::vector<ImageCodec> list;
        const char* text;
    } rows[] = {
        {"Two", {LegacyProtocol::Tavix3, LegacyProtocol::RAW}, "Tavix3 RAW "},
        {"Empty", {}, ""},
        {"All",
         {LegacyProtocol::RAW, LegacyProtocol::Tavix2, LegacyProtocol::Tavix3, LegacyProtocol::JPEGLS1},
         "RAW Tavix2 Tavix3 JPEGLS1 "},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Cxx::toString(row.list), row.text) << row.name;
        std::vector<ImageCodec> read;
        Cxx::Internal::fromString<std::vector<ImageCodec>>()(read, row.text);
        EXPECT_EQ(read, row.list) << row.name;
    }
    std::vector<ImageCodec> read;
    // Reading must also work without the trailing blank that writing adds, since a setting typed
    // by hand will often lack it.
    Cxx::Internal::fromString<std::vector<ImageCodec>>()(read, "Tavix2 JPEGLS1");
    EXPECT_EQ(read, (std::vector<ImageCodec>{LegacyProtocol::Tavix2, LegacyProtocol::JPEGLS1}));
    // An unknown word is left out without ending the list: Tavix4 vanishes and RAW after it is
    // still read.
    EXPECT_EQ(ReceiverImpl::parseCodecOrder("JPEGLS1 Tavix4 RAW"),
              (std::vector<ImageCodec>{LegacyProtocol::JPEGLS1, LegacyProtocol::RAW}));
}

// --- copy rate ----------------------------------------------------------------------------------

struct CopyStep {
    double advanceMs;
    int copies;
};
struct CopyRateCase {
    const char* name;
    std::vector<CopyStep> steps;
    int expected;
};
void PrintTo(const CopyRateCase& row, std::ostream* out)
{
    *out << row.name;
}

class CopyRateTest : public ReceiverImplTest, public ::testing::WithParamInterface<CopyRateCase> {};

TEST_P(CopyRateTest, TheMeanCopiesPerUpdateOfTheLastFinishedWindow)
{
    for (const CopyStep& step : GetParam().steps) {
        m_clock->advanceMs(step.advanceMs);
        m_display.decoder->copyUpdatesAnswer = step.copies;
        // Zero pieces are announced, so the update has nothing to wait for and just its time and
        // copies matter.
        m_impl->endImageUpdate(0);
    }
    EXPECT_EQ(m_impl->getCopyRate(), GetParam().expected);
}

std::vector<CopyStep> tenThenOne(int copies)
{
    std::vector<CopyStep> steps(10, CopyStep{10, copies});
    // The ten updates end 100 ms in; this one comes at 350 ms and closes the window. Its 40 copies
    // stand out if wrongly counted: 10 * 3 / 10 gives 3, whereas (30 + 40) / 11 would give 6.
    steps.push_back({250, 40});
    return steps;
}

// A window closes with the first update more than 200 ms after its start: 201 closes it, 1 + 199
// does not, and the rate then keeps its initial 1. The mean is cut to a whole number, so (6 + 7 +
// 7) / 3 gives 6. A window that closes without updates gives 0.
INSTANTIATE_TEST_SUITE_P(Table, CopyRateTest,
                         ::testing::Values(CopyRateCase{"StartsAtOne", {}, 1},
                                           CopyRateCase{"WindowStillOpen", {{10, 9}, {10, 9}}, 1},
                                           CopyRateCase{"TenUpdatesOfThreeThenOneLate", tenThenOne(3), 3},
                                           // The update that closes a window counts in neither window.
                                           CopyRateCase{"NextWindowStartsEmpty",
                                                        [] {
                                                            auto steps = tenThenOne(3);
                                                            // Closes the second window, which holds no updates.
                                                            // Had the 40 copies of the closing update been
                                                            // carried into it, the rate would be 40 and not 0.
                                                            steps.push_back({250, 0});
                                                            return steps;
                                                        }(),
                                                        0},
                                           CopyRateCase{"EmptyWindowGivesZero", {{201, 7}}, 0},
                                           CopyRateCase{"IntegerMean", {{1, 6}, {1, 7}, {1, 7}, {300, 0}}, 6},
                                           CopyRateCase{"ExactlyTheWindowStaysOpen", {{1, 8}, {199, 8}}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- cursor shapes --------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    short wire;
    int legacy;
    int stream;
};
void PrintTo(const SizeCase& row, std::ostream* out)
{
    *out << row.name;
}

class CursorSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CursorSizeTest, LegacyZeroExtendsTheStreamSignExtendsAndBothRefuseWhatIsOutOfRange)
{
    const short side = GetParam().wire;
    LegacyProtocol::ICursorShapeData legacy;
    legacy.hotSpotX = -3;
    legacy.hotSpotY = 4;
    legacy.width = legacy.height = side;
    Cursors::ICursorShapeData stream{};
    stream.hotSpotX = -3;
    stream.hotSpotY = 4;
    stream.width = stream.height = side;

    const auto fromLegacy = Receiver::legacyCursorShape(legacy);
    const auto fromStream = Receiver::streamCursorShape(stream);
    EXPECT_EQ(fromLegacy.width, GetParam().legacy);
    EXPECT_EQ(fromStream.height, GetParam().stream);
    // The hot spot keeps its sign on both roads, even on the legacy one, where width and height
    // are read as unsigned.
    EXPECT_EQ(fromLegacy.hotSpot.x, -3);
    EXPECT_EQ(fromStream.hotSpot.x, -3);
    // checkCursorShape() returns an empty text for a shape it accepts. AllOnes is therefore
    // refused on both roads but for opposite reasons, too large on one and negative on the other,
    // while a side of zero passes.
    const auto usable = [](int value) { return value >= 0 && value <= Receiver::kMaxCursorSide; };
    EXPECT_EQ(Receiver::checkCursorShape(fromLegacy).empty(), usable(GetParam().legacy));
    EXPECT_EQ(Receiver::checkCursorShape(fromStream).empty(), usable(GetParam().stream));
}

INSTANTIATE_TEST_SUITE_P(Table, CursorSizeTest,
                         ::testing::Values(SizeCase{"Ordinary", 32, 32, 32},
                                           SizeCase{"AllOnes", short(0xFFFF), 65535, -1},
                                           SizeCase{"HighBit", short(0x8000), 32768, -32768},
                                           SizeCase{"Largest", 1024, 1024, 1024}, SizeCase{"Zero", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CursorShapeConversionTest, TheXorImageFillsTheFirstSlotAndTheAndMaskTheSecond)
{
    Cursors::ICursorShapeData stream{};
    stream.width = 8;
    stream.height = 2;
    stream.andMask.bitsPerPixel = 0x101;
    // At one bit per pixel a row of 8 pixels is one byte, so two rows need two bytes. The colour
    // image takes 8 * 2 * 4 = 64, and the unequal sizes would expose swapped slots.
    stream.andMask.data = {0xF0, 0x0F};
    stream.xorMask.bitsPerPixel = 32;
    stream.xorMask.data.assign(8 * 2 * 4, 0x55);
    const auto record = Receiver::streamCursorShape(stream);
    EXPECT_EQ(record.xorBitsPerPixel, 32);
    EXPECT_EQ(record.xorPixels.size(), 64u);
    // Only the low byte of the bits per pixel is kept.
    EXPECT_EQ(record.andBitsPerPixel, 1);
    EXPECT_EQ(record.andPixels, (std::vector<std::uint8_t>{0xF0, 0x0F}));
    EXPECT_EQ(record.trailing, -1);
}

TEST_F(ReceiverImplTest, CursorCallbacksWithoutALocalCursorOrWithAnEmptyShapeChangeNothing)
{
    LegacyProtocol::ICursorShapeData empty;
    // A single zero side is enough to make the shape empty, although the height is an ordinary 32.
    empty.width = 0;
    empty.height = 32;
    m_impl->setCursorShape(empty);
    // With no local cursor there is nothing to move, so the position must neither fail nor create
    // one.
    m_impl->setCursorPosition(-5, 10);
    EXPECT_EQ(m_display.render->localCursor(), nullptr);
}

} // namespace
} // namespace SessionTesting
