// The DisplayStream client against the sender simulator over TLS on 127.0.0.1: the sender's
// legacy image updates (RERUZ, ZaDore and JPEG-LS from our encoders and CharLS, RAW), a copy and
// the cursor travel through the real receiver service and the DisplayStream router, the built-in
// decoder and the real compositor, whose picture equals a reference decode with the legacy
// adapters; and the pacing the sender sees.
#include "Extensions/Kinetra/DisplayStream/DisplayStreamClientProtocol.h"
#include "Extensions/Kinetra/DisplayStream/testing/FakeLegacyReceiver.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Translations.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/LegacyProtocolAPI.h"
#include "receiver/extensions/VideoAPI.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "utilities/Rendering/SingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"
#include "utilities/testing/WaitUntil.h"
#include "video/Frames/testing/FramePixels.h"

#include <IReceiverIntf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

using namespace DisplayStreamTesting;
using LegacyDecoderTesting::Picture;
using LegacyProtocol::ImageCodec;
using LegacyProtocol::Testing::TestPki;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Both sizes are multiples of kTile, so the desktop splits into 4 x 3 = 12 whole tiles with no cut
// ones at the edges. sendUpdate relies on this when it passes kTile as the width and height of
// each piece.
constexpr int kWidth = 256, kHeight = 192, kTile = 64;

// Codes the picture row by row, left to right. The same vector is later sent to the receiver and
// given to the reference decoder, so both work from identical payloads in identical order.
std::vector<DecoderData> tiles(ImageCodec codec, const Picture& picture)
{
    std::vector<DecoderData> out;
    for (int y = 0; y < kHeight; y += kTile)
        for (int x = 0; x < kWidth; x += kTile)
            out.push_back(TavixTesting::codedUnit(codec, picture, x, y, kTile, kTile));
    return out;
}

// The picture the legacy adapters make of the same payloads, then the copy.
std::vector<std::uint32_t> referenceDecode(ImageCodec codec, const std::vector<DecoderData>& pieces, int sourceX,
                                           int sourceY, int width, int height, int destinationX, int destinationY)
{
    std::vector<std::uint32_t> out = TavixTesting::referenceDecode(codec, pieces, kWidth, kHeight);
    // The copy reads from a snapshot taken before it, so a destination that overlaps its source
    // would still get the old pixels. With the values used here the first copied pixel lands at
    // index 130 * 256 + 160 = 33440.
    const std::vector<std::uint32_t> before = out;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out[std::size_t(destinationY + row) * kWidth + destinationX + column] =
                before[std::size_t(sourceY + row) * kWidth + sourceX + column];
    return out;
}

// What the real compositor showed last, copied on the decode thread while it hands it over.
struct Shown {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint32_t>> pictures;

    // Returns false when fewer than count pictures have come within 20 seconds. The condition is
    // tested under the lock before the first wait, so a picture that arrived earlier is not
    // missed. Pictures are only ever added, so count means since the start of the test.
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return pictures.size() >= count; });
    }
};

// Each test gets its own simulator, communicator, receiver system and compositor, all in this
// process, while the certificates are made once for a suite. SetUp goes as far as a registered
// receiver; making and connecting the client is left to the test body.
class DisplayStreamSimulatorTest : public ::testing::TestWithParam<ImageCodec> {
protected:
    // GoogleTest runs this for DisplayStreamHostTest as well, which inherits it. The two suites
    // fill the same static fields one after the other, which is why TearDownTestSuite deletes the
    // PKI and clears the pointer.
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_ca = s_pki->makeCa("ca", "Test CA", TestPki::KeyType::EcP256);
        // The sender's certificate names the loopback address that SetUp gives to SenderProxy,
        // while the receiver's carries a DNS name. Both are issued by the one CA that SetUp hands
        // to either end.
        s_sender = s_pki->makeLeaf("sender", s_ca, "sender.test", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
        s_receiver =
            s_pki->makeLeaf("receiver", s_ca, "receiver.test", {"DNS:receiver.test"}, TestPki::KeyType::EcP256);
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_ca, s_sender);
        m_simulator->senderMain().setDisplaySize(kWidth, kHeight);
        // The sender offers just the codec under test, so the negotiation has a single possible
        // outcome and the tests can compare the active codec with GetParam().
        m_simulator->senderMain().setSupportedCodecs({int(GetParam())});

        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_ca, &s_receiver);
        m_communicator = Ice::initialize(init);
        // Ice gives an adapter with an empty name no endpoints of its own. The sender's calls come
        // back over the connection the receiver opened, once setAdapter has tied the adapter to
        // it.
        const Ice::ObjectAdapterPtr adapter = m_communicator->createObjectAdapter("");
        m_connection.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, adapter}}, NetworkMode::ssl, 7000,
                                         std::map<std::string, Ice::ObjectPrx>());
        const std::string endpoint = m_simulator->endpoint("ssl");
        const auto port = static_cast<unsigned>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
        m_senderProxy =
            std::make_shared<SenderProxy>(Sender::ISenderIntfPrx::uncheckedCast(
                                              m_communicator->stringToProxy(m_simulator->senderMain().proxy("ssl"))),
                                          "127.0.0.1", port, 7000);
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_connection);
        m_receiverSystem->initializeRemoteProxies(m_senderProxy);
        // The adapter has to be on the connection before the receiver registers, because from then
        // on the sender holds a proxy to call back with and its calls need an adapter to dispatch
        // them.
        m_senderProxy->connection()->setAdapter(adapter);
        m_senderProxy->registerReceiver(m_receiverSystem->receiver().ident());
        // The proxy as the simulated sender got it at registration. Calls made on it in sendUpdate
        // travel from the sender's side to the receiver, so it exists only after registerReceiver.
        m_back = m_simulator->senderMain().registrations().back().back;

        // The property set is filled before any test creates a client, as the tests read the
        // override and codec values back from this same set.
        DisplayStream::registerProperties(m_properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode(1)});
        VideoComponents::registerComponentProperties(m_properties);
        m_compositor = std::make_shared<Utilities::Rendering::SingleOutputCompositor>(
            [this](const Utilities::Rendering::IRenderResourcePtr& surface, const Utilities::Geometry::Rectangle&) {
                // The pixels are copied out before the lock is taken, which keeps the time a
                // waiting test is shut out down to one push_back.
                auto pixels = FramesTesting::pixelsOf(*surface->getFrame());
                std::lock_guard<std::mutex> lock(m_shown.mutex);
                m_shown.pictures.push_back(std::move(pixels));
                m_shown.changed.notify_all();
            },
            nullptr, nullptr, m_renderer, m_cursor);
    }

    void TearDown() override
    {
        // The client goes first, as it was created with a raw pointer to m_connection and with the
        // receiver system. In the host test it was never set and the reset does nothing. An Ice
        // communicator has to be destroyed explicitly, here while the simulator it talks to still
        // exists.
        m_client.reset();
        m_receiverSystem.reset();
        m_communicator->destroy();
        m_simulator.reset();
        // The registry is not a member of the fixture and would otherwise carry over into the next
        // test, which registers its properties again.
        VideoComponents::resetRegistry();
    }

    static inline TestPki* s_pki = nullptr;
    static inline TestPki::Credential s_ca;
    static inline TestPki::Credential s_sender;
    static inline TestPki::Credential s_receiver;

    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    // Initialised from m_properties and therefore declared after it, since members are built in
    // the order of their declaration.
    PropertyConnection m_connection{m_properties};
    std::shared_ptr<SenderProxy> m_senderProxy;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    Receiver::IReceiverIntfPrx m_back;
    std::shared_ptr<Utilities::Rendering::Testing::RecordingRenderer> m_renderer =
        std::make_shared<Utilities::Rendering::Testing::RecordingRenderer>();
    std::shared_ptr<DecodeTesting::RecordingLocalCursor> m_cursor =
        std::make_shared<DecodeTesting::RecordingLocalCursor>();
    std::shared_ptr<Utilities::Rendering::SingleOutputCompositor> m_compositor;
    Shown m_shown;
    IProtocolPtr m_client;

    // One update of tiles covering the desktop, a copy and the cursor, sent as a sender does; the
    // picture the compositor should show.
    std::vector<std::uint32_t> sendUpdate(ImageCodec codec)
    {
        const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight, 7);
        const std::vector<DecoderData> pieces = tiles(codec, picture);
        // Everything up to endImageUpdate forms one frame, which is why expectShown can look at
        // the first picture alone.
        m_back->beginImageUpdate();
        for (const DecoderData& piece : pieces) {
            LegacyProtocol::WireBytes bytes;
            bytes.assign(piece.data.begin(), piece.data.end());
            std::int32_t origin[2];
            // The tile's x and y are two 32-bit values that follow the first four bytes of the
            // side data. They are copied out with memcpy because a byte buffer need not be aligned
            // for integers.
            std::memcpy(origin, piece.sideData.data() + 4, sizeof origin);
            m_back->putImageUpdate(Translations::translate(codec), short(origin[0]), short(origin[1]), kTile, kTile,
                                   bytes);
        }
        // Source 0,0, size 64 x 32, destination 160,130: the same six numbers as in the
        // referenceDecode call at the end, and the two have to be changed together. The
        // destination ends at 224 x 162, inside the desktop.
        m_back->putCopy(0, 0, 64, 32, 160, 130);
        // The count covers all drawing calls of the frame: 12 tiles and the copy make 13.
        m_back->endImageUpdate(int(pieces.size()) + 1);

        LegacyProtocol::ICursorShapeData shape;
        shape.hotSpotX = 3;
        shape.hotSpotY = 4;
        shape.width = 32;
        shape.height = 32;
        shape.xorMask.bitsPerPixel = 32;
        shape.xorMask.width = 32;
        shape.xorMask.height = 32;
        shape.xorMask.data.assign(32 * 32 * 4, 0x5A);
        shape.andMask.bitsPerPixel = 1;
        shape.andMask.width = 32;
        shape.andMask.height = 32;
        // One bit a pixel makes 32 / 8 = 4 bytes a row, so 128 bytes for the whole mask, against
        // 4096 for the 32-bit XOR mask.
        shape.andMask.data.assign(32 * 4, 0xF0);
        m_back->setCursorShape(Translations::translate(shape));
        m_back->setCursorPosition(10, 20);
        // The expectation comes from decoding the very payloads that were sent, not from the
        // source picture, so the test compares two decoders and does not depend on how the encoder
        // treated the pixels.
        return referenceDecode(codec, pieces, 0, 0, 64, 32, 160, 130);
    }

    // Only the first picture is compared, so a half-drawn frame shown before the finished one
    // would fail the test. An ASSERT that fails in here leaves just this function; the calling
    // test runs on.
    void expectShown(const std::vector<std::uint32_t>& expected)
    {
        ASSERT_TRUE(m_shown.waitFor(1));
        {
            std::lock_guard<std::mutex> lock(m_shown.mutex);
            EXPECT_EQ(m_shown.pictures.front(), expected);
        }
        ASSERT_TRUE(m_cursor->waitFor(1, 1));
        EXPECT_EQ(m_cursor->shapes[0].hotSpot, (Utilities::Geometry::PointT<int>{3, 4}));
        EXPECT_EQ(m_cursor->shapes[0].xorPixels, std::vector<std::uint8_t>(32 * 32 * 4, 0x5A));
        EXPECT_EQ(m_cursor->positions[0], (Utilities::Geometry::PointT<int>{10, 20}));
    }
};

// The same sender, with the built library loaded by the program's extension manager and a
// connection whose property set holds the active codec already, as the program makes it.
class DisplayStreamHostTest : public DisplayStreamSimulatorTest {};

} // namespace

TEST_P(DisplayStreamSimulatorTest, SendersUpdatesReachTheCompositorAsTheReferenceDecodes)
{
    const ImageCodec codec = GetParam();
    m_client = DisplayStream::createClient(ConnectionHolder{&m_connection, "id"}, m_compositor, m_receiverSystem);
    ASSERT_EQ(m_client->connect(), ClientConnectResult::Connected);
    EXPECT_EQ(m_properties->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
    EXPECT_EQ(m_properties->getPropertyValue("Legacy.Video.DisplayStream.ActiveCodec"),
              Cxx::getParser<ImageCodec>().toString(codec));
    // The codec is set one-way too.
    EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return !m_simulator->senderMain().codecsSet().empty(); }));
    // One element means that the codec was set exactly once, with no earlier choice replaced.
    EXPECT_THAT(m_simulator->senderMain().codecsSet(), ElementsAre(int(codec)));
    // The requests are one-way: the sender sees them a little later, and its dispatch threads may
    // record them in another order.
    ASSERT_TRUE(m_simulator->senderMain().display().waitForCall("requestImageUpdate", 4));
    // Connecting sends four requests, of which one is passed as true. They are compared as a set
    // of values without order.
    EXPECT_THAT(m_simulator->senderMain().imageRequests(), UnorderedElementsAre(true, false, false, false));

    // The update goes out only after all four opening requests have been seen, so a fifth can be
    // taken as the answer to this frame.
    expectShown(sendUpdate(codec));

    // The finished frame is answered by one more request, not a full one.
    ASSERT_TRUE(m_simulator->senderMain().display().waitForCall("requestImageUpdate", 5));
    EXPECT_THAT(m_simulator->senderMain().imageRequests(), UnorderedElementsAre(true, false, false, false, false));

    // Disconnecting puts the receiver's earlier (empty) router back: the sender's video is refused.
    m_client->disconnect();
    EXPECT_ANY_THROW(m_back->beginImageUpdate());
}

INSTANTIATE_TEST_SUITE_P(Codecs, DisplayStreamSimulatorTest,
                         ::testing::Values(ImageCodec::RAW, ImageCodec::Tavix2, ImageCodec::Tavix3,
                                           ImageCodec::JPEGLS1),
                         [](const ::testing::TestParamInfo<ImageCodec>& info) {
                             // The codec's name becomes the end of the test's name. GoogleTest
                             // wants such names unique and made of letters, digits and
                             // underscores.
                             return Cxx::getParser<ImageCodec>().toString(info.param);
                         });

TEST_P(DisplayStreamHostTest, TheProgramsExtensionManagerConnectsDisplayStreamThroughTheBuiltLibrary)
{
    // The frames come from the library's pool and must not outlive the library.
    m_renderer->keepSurfaces = false;
    m_simulator->senderMain().setTexts("getCapabilities", {"enctype:H264cpu;enctype:NC2"});
    m_properties->setPropertyValue("Legacy.Video.AllowOverride", "DisplayStream MediaStream",
                                   Utilities::IProperty::CODE);
    auto system = std::make_shared<ExtensionTesting::FakeSystemInterface>(TELVANE_PROGRAM_FOLDER);
    system->props = m_properties;
    system->statistics = Utilities::Statistics::create("Telvane");
    ExtensionManager manager(system, Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client}, true, {});
    // The properties have to be known before the extensions are initialised, and AllowOverride was
    // set before either step. One extension is then expected to be left, and one object from it
    // further down.
    manager.discoverProperties();
    manager.initializeExtensions();
    ASSERT_EQ(manager.getExtensions().size(), 1u);

    // The connection gets a property set of its own made from the program's, so the values the
    // client writes are looked up there and not in m_properties.
    const auto connectionProperties = hostConnectionProperties(*m_properties);
    PropertyConnection connection{connectionProperties};
    connection.net = m_connection.net;
    {
        // The objects live in a block of their own so that they are gone before
        // manager.shutdown(), as their code belongs to the loaded library.
        const auto objects = manager.createObjects(&connection, 1);
        ASSERT_EQ(objects.size(), 1u);
        // The receiver system and the compositor are handed to the objects before connect, the
        // same things that createClient takes as arguments in the other test.
        LegacyProtocolAPI::initializeExtensions(m_receiverSystem, objects);
        VideoAPI::initializeComponents(m_compositor, objects);
        // A plain pointer into objects, which keeps the ownership; it must not be used after the
        // block ends.
        auto* client = dynamic_cast<IRemoteClient*>(objects.begin()->second.get());
        ASSERT_NE(client, nullptr);
        ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
        EXPECT_EQ(connectionProperties->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
        // The name is written out, so it fits only the single codec in the Host instantiation.
        // Another value there would need this line to follow GetParam().
        EXPECT_EQ(connectionProperties->getPropertyValue("Legacy.Video.DisplayStream.ActiveCodec"), "Tavix3");
        expectShown(sendUpdate(GetParam()));
        client->disconnect();
    }
    manager.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Host, DisplayStreamHostTest, ::testing::Values(ImageCodec::Tavix3),
                         [](const ::testing::TestParamInfo<ImageCodec>& info) {
                             return Cxx::getParser<ImageCodec>().toString(info.param);
                         });
