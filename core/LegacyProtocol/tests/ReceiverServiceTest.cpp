#include "core/LegacyProtocol/Receiver/Services/ReceiverService.h"
#include "core/LegacyProtocol/CipherUtilities.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/CursorMediaPlaneService.h"
#include "core/LegacyProtocol/Receiver/Services/SenderDeviceFactoryProxy.h"
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"
#include "core/LegacyProtocol/Translations.h"
#include "core/LegacyProtocol/testing/ExceptionText.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/connection/contract/testing/NullSenderProxy.h"
#include "utilities/Exception.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LegacyProtocol::Testing::messageOf;
using LegacyProtocol::Testing::TestPki;

const int kWaitMs = 20000;

// A gate a router call can be held at until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_open; });
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_waiting; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_waiting = false;
};

// Records every router call as one line of text.
class RecordingRouter : public IReceiverControlRouter, public IReceiverFloorControlRouter, public IReceiverVideoRouter {
public:
    std::shared_ptr<Gate> endGate;
    std::shared_ptr<Gate> pamGate;
    bool pamThrows = false;

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    bool waitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_calls.size() >= count; });
    }

    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override
    {
        record("getPamResponse");
        if (pamGate) {
            pamGate->pass();
        }
        if (pamThrows) {
            throw std::runtime_error("user went away");
        }
        for (const auto& message : messages) {
            responses.push_back("answer " + message.text);
        }
    }
    void sync() override { record("sync"); }
    void disconnect() override { record("disconnect"); }
    void reconnect(const std::string& cookie) override { record("reconnect " + cookie); }
    void setReconnectCookie(const std::string& cookie) override { record("setReconnectCookie " + cookie); }
    void getHostName(std::string& name) override { record("getHostName"), name = "receiver-host"; }
    std::string getVordaReceiverVersion() override { return record("getVordaReceiverVersion"), "20.4.2.9063"; }
    void setFloorOwner(bool owner) override { record(std::string("setFloorOwner ") + (owner ? "1" : "0")); }
    void beginImageUpdate() override { record("beginImageUpdate"); }
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_images.push_back(data);
        }
        record("putImageUpdate " + std::to_string(codec) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
               std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(data.size()));
    }
    // The data of every putImageUpdate, in arrival order.
    std::vector<std::vector<unsigned char>> images() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_images;
    }
    void putCopy(short a, short b, short c, short d, short e, short f) override
    {
        record("putCopy " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
               std::to_string(d) + " " + std::to_string(e) + " " + std::to_string(f));
    }
    void endImageUpdate(int count) override
    {
        if (endGate) {
            endGate->pass();
        }
        record("endImageUpdate " + std::to_string(count));
    }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override
    {
        record("changeDisplayResolution " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) override
    {
        record("setCursorShape " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
    }
    void setCursorPosition(short x, short y) override
    {
        record("setCursorPosition " + std::to_string(x) + "," + std::to_string(y));
    }
    void lensEnabled() override { record("lensEnabled"); }
    void lensDisabled() override { record("lensDisabled"); }
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override
    {
        record("lensViewport " + std::to_string(viewports.size()));
    }

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    std::vector<std::vector<unsigned char>> m_images;
};

// Records, for every request dispatched to the service, the operation and whether it was sent
// twoway (a request id) or oneway/batched (none).
class ModeRecorder : public Ice::DispatchInterceptor {
public:
    explicit ModeRecorder(const Ice::ObjectPtr& servant) : m_servant(servant) {}

    bool dispatch(Ice::Request& request) override
    {
        const Ice::Current& current = request.getCurrent();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_modes.push_back(current.operation + (current.requestId == 0 ? " oneway" : " twoway"));
        }
        return m_servant->ice_dispatch(request);
    }
    std::vector<std::string> modes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_modes;
    }

private:
    Ice::ObjectPtr m_servant;
    std::mutex m_mutex;
    std::vector<std::string> m_modes;
};
using ModeRecorderPtr = IceUtil::Handle<ModeRecorder>;

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Ice::Exception& error) {
        std::ostringstream text;
        text << error;
        return text.str();
    }
    return "";
}

// A receiver serving one ReceiverService on a TLS endpoint of 127.0.0.1 and a sender that calls
// it through ReceiverProxy, each with its own communicator.
class ReceiverServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_ca = s_pki->makeCa("ca", "Test CA");
        s_leaf = s_pki->makeLeaf("receiver", s_ca, "receiver.test", {"DNS:localhost", "IP:127.0.0.1"});
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    static Ice::CommunicatorPtr makeCommunicator(bool server)
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_ca, server ? &s_leaf : nullptr);
        // Requests of one connection are dispatched in the order they arrive, as frames need.
        init.properties->setProperty("Ice.ThreadPool.Server.Size", "2");
        init.properties->setProperty("Ice.ThreadPool.Server.Serialize", "1");
        return Ice::initialize(init);
    }

    void SetUp() override
    {
        m_receiverCommunicator = makeCommunicator(true);
        m_senderCommunicator = makeCommunicator(false);
        m_adapter = m_receiverCommunicator->createObjectAdapterWithEndpoints("Receiver", "ssl -h 127.0.0.1 -p 0");
        m_service = new ReceiverService(limits());
        m_modes = new ModeRecorder(m_service);
        const Ice::ObjectPrx local = m_adapter->add(m_modes, m_service->iceIdent());
        m_adapter->activate();
        m_raw = Receiver::IReceiverIntfPrx::uncheckedCast(
            m_senderCommunicator->stringToProxy(m_receiverCommunicator->proxyToString(local)));
        m_proxy = std::make_shared<ReceiverProxy>(m_raw);
        m_router = std::make_shared<RecordingRouter>();
    }

    void TearDown() override
    {
        m_proxy.reset();
        m_raw = nullptr;
        m_senderCommunicator->destroy();
        m_service->shutdown();
        m_receiverCommunicator->destroy();
    }

    virtual ReceiverService::Limits limits() const
    {
        ReceiverService::Limits limits;
        limits.maxPiecesPerFrame = 1000;
        limits.pamJoinMs = 2000;
        return limits;
    }

    void installAll()
    {
        m_service->installRouter(std::weak_ptr<IReceiverControlRouter>(m_router));
        m_service->installRouter(std::weak_ptr<IReceiverFloorControlRouter>(m_router));
        m_service->installRouter(std::weak_ptr<IReceiverVideoRouter>(m_router));
    }

    static TestPki* s_pki;
    static TestPki::Credential s_ca;
    static TestPki::Credential s_leaf;

    Ice::CommunicatorPtr m_receiverCommunicator;
    Ice::CommunicatorPtr m_senderCommunicator;
    Ice::ObjectAdapterPtr m_adapter;
    ReceiverServicePtr m_service;
    ModeRecorderPtr m_modes;
    Receiver::IReceiverIntfPrx m_raw;
    std::shared_ptr<ReceiverProxy> m_proxy;
    std::shared_ptr<RecordingRouter> m_router;
};

TestPki* ReceiverServiceTest::s_pki = nullptr;
TestPki::Credential ReceiverServiceTest::s_ca;
TestPki::Credential ReceiverServiceTest::s_leaf;

TEST_F(ReceiverServiceTest, FramesArriveCompleteAndInOrder)
{
    installAll();
    const int pieces = 20;
    m_proxy->beginImageUpdate();
    for (int i = 0; i < pieces; ++i) {
        m_proxy->putImageUpdate(LegacyProtocol::Tavix3, static_cast<short>(i * 10), 0, 10, 10,
                                std::vector<unsigned char>(100 + i, 7));
    }
    m_proxy->flushBatches();
    m_proxy->putCopy(1, 2, 3, 4, 5, 6);
    m_proxy->endImageUpdate(pieces + 1);
    m_proxy->flushBatches();
    ASSERT_TRUE(m_router->waitFor(pieces + 3));
    const auto calls = m_router->calls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(pieces + 3));
    EXPECT_EQ(calls.front(), "beginImageUpdate");
    for (int i = 0; i < pieces; ++i) {
        EXPECT_EQ(calls[1 + i], "putImageUpdate 2 " + std::to_string(i * 10) + ",0 10x10 " + std::to_string(100 + i));
    }
    EXPECT_EQ(calls[pieces + 1], "putCopy 1 2 3 4 5 6");
    EXPECT_EQ(calls[pieces + 2], "endImageUpdate " + std::to_string(pieces + 1));
}

TEST_F(ReceiverServiceTest, EveryPieceArrivesExactWhileItsBufferIsReused)
{
    // Frames one after another, each waited for, so every piece after the first frame is copied
    // into a buffer an earlier (larger or smaller) piece left behind.
    installAll();
    const std::vector<std::size_t> sizes = {70000, 16, 1, 4096, 300000, 5, 70000};
    std::vector<std::vector<unsigned char>> sent;
    std::size_t calls = 0;
    for (int frame = 0; frame < 3; ++frame) {
        m_proxy->beginImageUpdate();
        for (const std::size_t size : sizes) {
            std::vector<unsigned char> piece(size);
            for (std::size_t i = 0; i < size; ++i) {
                piece[i] = static_cast<unsigned char>(i * 7 + sent.size());
            }
            m_proxy->putImageUpdate(LegacyProtocol::Tavix3, 0, 0, 8, 8, piece);
            sent.push_back(std::move(piece));
        }
        m_proxy->endImageUpdate(static_cast<int>(sizes.size()));
        m_proxy->flushBatches();
        calls += sizes.size() + 2;
        ASSERT_TRUE(m_router->waitFor(calls));
    }
    const auto received = m_router->images();
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(received[i] == sent[i]) << "piece " << i << " of " << sent[i].size() << " bytes arrived as "
                                            << received[i].size() << " bytes or with other content";
    }
}

TEST_F(ReceiverServiceTest, JpegLsStreamsOfAnotherEncoderArriveIntactAndDecode)
{
    // The 8-bit colour cases of the ISO/IEC 14495-1 conformance set (a 256 x 256 photograph,
    // default thresholds, each interleave lossless and at NEAR 3), coded by CharLS, sent as a
    // sender sends them (putImageUpdate, and putImage with its image record) over TLS.
    installAll();
    const int w = 256, h = 256;
    const auto pixels = JpegLsTest::makeImage(JpegLsTest::Pattern::Photo, w, h, 3, 17);
    std::vector<std::vector<uint8_t>> streams;
    for (int near : {0, 3})
        for (int interleave : {0, 1, 2})
            streams.push_back(JpegLsTest::encodeCharLs(pixels, w, h, 3, interleave, near));
    m_proxy->beginImageUpdate();
    for (size_t i = 0; i < streams.size(); ++i) {
        if (i % 2 == 0) {
            m_proxy->putImageUpdate(LegacyProtocol::JPEGLS1, 0, 0, w, h, streams[i]);
        } else {
            m_proxy->flushBatches();
            m_raw->putImage(Imagery::IImage{OrvCodec::JPEGLS1, 0, 0, w, h, 32, streams[i]});
        }
    }
    m_proxy->endImageUpdate(static_cast<int>(streams.size()));
    m_proxy->flushBatches();
    ASSERT_TRUE(m_router->waitFor(streams.size() + 2));
    // The two calls may be dispatched on different threads, so only the set of pieces is fixed.
    auto received = m_router->images();
    auto sent = streams;
    std::sort(received.begin(), received.end());
    std::sort(sent.begin(), sent.end());
    ASSERT_EQ(received, sent);
    for (const auto& stream : received) {
        const JpegLsTest::Decoded d = JpegLsTest::decodeOurs(stream);
        ASSERT_TRUE(d.ok) << d.messages;
        int interleave = -1;
        EXPECT_EQ(d.pixels, JpegLsTest::decodeCharLs(stream, interleave));
        EXPECT_LE(JpegLsTest::maxDifference(d.pixels, pixels), d.info.scans[0].near);
    }
}

TEST_F(ReceiverServiceTest, EachCallTravelsInItsDeclaredForm)
{
    installAll();
    m_proxy->beginImageUpdate();
    m_proxy->putImageUpdate(LegacyProtocol::RAW, 0, 0, 1, 1, {1, 2, 3, 4});
    m_proxy->endImageUpdate(1);
    m_proxy->flushBatches();
    m_proxy->putCopy(0, 0, 1, 1, 2, 2);
    m_proxy->setCursorPosition(3, 4);
    m_proxy->setFloorOwner(true);
    m_proxy->sync();
    m_proxy->setReconnectCookie("c");
    std::string host;
    m_proxy->getHostName(host);
    EXPECT_EQ(host, "receiver-host");
    EXPECT_EQ(m_proxy->getVordaReceiverVersion(), "20.4.2.9063");
    m_proxy->isConnectionCompleteSupported();
    m_proxy->lensEnableEvent();
    m_proxy->lensViewportEvent({LegacyProtocol::LensViewport()});
    m_proxy->lensDisableEvent();
    m_proxy->reconnect("k");
    m_proxy->disconnect();
    ASSERT_TRUE(m_service->drain(kWaitMs));
    const std::vector<std::string> expected = {"beginImageUpdate oneway",
                                               "putImageUpdate oneway",
                                               "endImageUpdate oneway",
                                               "putCopy oneway",
                                               "setCursorPosition oneway",
                                               "setFloorOwner oneway",
                                               "sync oneway",
                                               "setReconnectCookie oneway",
                                               "getHostName twoway",
                                               "getVordaReceiverVersion twoway",
                                               "isConnectionCompleteSupported twoway",
                                               "lensEnableEvent twoway",
                                               "lensViewportEvent twoway",
                                               "lensDisableEvent twoway",
                                               "reconnect twoway",
                                               "disconnect twoway"};
    EXPECT_EQ(m_modes->modes(), expected);
}

TEST_F(ReceiverServiceTest, MissingRoutersFailWithTheirFeatureAndProbesAnswer)
{
    EXPECT_NE(failureOf([&] { m_raw->sync(); }).find("Legacy Receiver Control"), std::string::npos);
    EXPECT_NE(failureOf([&] { m_raw->putImageUpdate(OrvCodec::RAW, 0, 0, 0, 0, {}); }).find("Legacy Receiver Video"),
              std::string::npos);
    EXPECT_NE(failureOf([&] { m_raw->setFloorOwner(true); }).find("Legacy Receiver Floor Control"), std::string::npos);
    EXPECT_EQ(failureOf([&] { m_raw->isPutImageUpdateSupported(); }), "");
    EXPECT_EQ(failureOf([&] { m_raw->isConnectionCompleteSupported(); }), "");
    std::vector<std::string> responses;
    EXPECT_NE(failureOf([&] {
                  m_proxy->getPamResponse({LegacyProtocol::PamMessage()}, responses);
              }).find("Legacy Receiver Control"),
              std::string::npos);
}

TEST_F(ReceiverServiceTest, RoutersInstallSwapRestoreAndExpire)
{
    installAll();
    auto temporary = std::make_shared<RecordingRouter>();
    auto previous = m_service->installRouter(std::weak_ptr<IReceiverVideoRouter>(temporary));
    EXPECT_EQ(previous.lock().get(), static_cast<IReceiverVideoRouter*>(m_router.get()));
    m_raw->setCursorPosition(1, 1);
    ASSERT_TRUE(temporary->waitFor(1));
    m_service->installRouter(previous);
    m_raw->setCursorPosition(2, 2);
    ASSERT_TRUE(m_router->waitFor(1));
    EXPECT_EQ(m_router->calls(), std::vector<std::string>{"setCursorPosition 2,2"});
    EXPECT_EQ(temporary->calls(), std::vector<std::string>{"setCursorPosition 1,1"});

    // Only the weak reference is left once the owner lets go. The dispatch that recorded the last
    // call may still hold the router for a moment after recording it, so wait for it to let go.
    std::weak_ptr<RecordingRouter> released = m_router;
    m_router.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!released.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(released.expired());
    EXPECT_NE(failureOf([&] { m_raw->sync(); }).find("Legacy Receiver Control"), std::string::npos);
    EXPECT_NE(failureOf([&] { m_raw->setCursorPosition(1, 1); }).find("Legacy Receiver Video"), std::string::npos);
}

struct HostileCase {
    const char* name;
    std::function<void(const Receiver::IReceiverIntfPrx&)> call;
    const char* reason; // part of the error the sender sees
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

Imagery::IImage image(int bpp, std::size_t bytes)
{
    // Value-initialised: the generated struct leaves its integers unset otherwise.
    Imagery::IImage result{};
    result.codec = OrvCodec::RAW;
    result.bitsPerPixel = bpp;
    result.data.assign(bytes, 0xff);
    return result;
}

Cursors::ICursorShapeData shape(short width, short height, Imagery::IImage andMask, Imagery::IImage xorMask)
{
    Cursors::ICursorShapeData result{};
    result.width = width;
    result.height = height;
    result.andMask = andMask;
    result.xorMask = xorMask;
    return result;
}

const HostileCase kHostileCases[] = {
    {"NegativeWidth", [](auto& p) { p->putImageUpdate(OrvCodec::Tavix2, 0, 0, -4, 4, Ice::ByteSeq{1}); }, "negative"},
    {"RectanglePastDesktop", [](auto& p) { p->putImageUpdate(OrvCodec::Tavix2, 32000, 0, 1000, 4, Ice::ByteSeq{1}); },
     "32767"},
    {"NoDataForPixels", [](auto& p) { p->putImageUpdate(OrvCodec::Tavix3, 0, 0, 4, 4, {}); }, "no data"},
    {"RawDataTooShort", [](auto& p) { p->putImageUpdate(OrvCodec::RAW, 0, 0, 4, 4, Ice::ByteSeq(15)); }, "RAW"},
    {"RawDataTooLong", [](auto& p) { p->putImageUpdate(OrvCodec::RAW, 0, 0, 2, 2, Ice::ByteSeq(20)); }, "RAW"},
    {"PutImageBeyondShort",
     [](auto& p) {
         Imagery::IImage piece = image(32, 4);
         piece.width = 40000;
         p->putImage(piece);
     },
     "putImage width"},
    {"CursorMaskTooShort", [](auto& p) { p->setCursorShape(shape(32, 32, image(1, 127), image(32, 4096))); },
     "andMask"},
    {"CursorColourTooLong", [](auto& p) { p->setCursorShape(shape(2, 2, image(0, 0), image(32, 17))); }, "xorMask"},
    {"CursorOddBitsPerPixel", [](auto& p) { p->setCursorShape(shape(2, 2, image(0, 0), image(7, 4))); },
     "bitsPerPixel"},
    {"CursorNegativeSize", [](auto& p) { p->setCursorShape(shape(-1, 2, image(0, 0), image(0, 0))); }, "negative"},
    {"NegativePieceCount", [](auto& p) { p->endImageUpdate(-1); }, "pieceCount -1"},
    {"HugePieceCount", [](auto& p) { p->endImageUpdate(1 << 30); }, "pieceCount 1073741824"},
    {"UnknownCodec",
     [](auto& p) {
         Ice::OutputStream out(p->ice_getCommunicator(), Ice::Encoding_1_0);
         out.startEncapsulation();
         out.write(static_cast<Ice::Byte>(9));
         for (int i = 0; i < 4; ++i) {
             out.write(static_cast<Ice::Short>(1));
         }
         out.write(Ice::ByteSeq(4, 1));
         out.endEncapsulation();
         std::vector<Ice::Byte> in;
         std::vector<Ice::Byte> params;
         out.finished(params);
         p->ice_invoke("putImageUpdate", Ice::Normal, params, in);
     },
     "MarshalException"},
};

class HostileSenderTest : public ReceiverServiceTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSenderTest, GetsAClearErrorAndTheConnectionStaysUsable)
{
    installAll();
    const std::string failure = failureOf([&] { GetParam().call(m_raw); });
    EXPECT_NE(failure.find(GetParam().reason), std::string::npos) << failure;
    EXPECT_EQ(failureOf([&] { m_raw->isPutImageUpdateSupported(); }), "");
    m_raw->sync();
    ASSERT_TRUE(m_service->drain(kWaitMs));
    EXPECT_EQ(m_router->calls(), std::vector<std::string>{"sync"});
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSenderTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverServiceTest, PieceCountAboveWhatWasSentIsCutToIt)
{
    installAll();
    m_raw->beginImageUpdate();
    m_raw->putImageUpdate(OrvCodec::Tavix3, 0, 0, 4, 4, Ice::ByteSeq{1, 2});
    m_raw->endImageUpdate(500);
    ASSERT_TRUE(m_router->waitFor(3));
    EXPECT_EQ(m_router->calls().back(), "endImageUpdate 1");
}

TEST_F(ReceiverServiceTest, CallbackBeforeSetUpFailsCleanly)
{
    // Before any router: a frame and a cursor are refused, the connection stays usable.
    EXPECT_NE(failureOf([&] { m_raw->endImageUpdate(3); }).find("Legacy Receiver Video"), std::string::npos);
    EXPECT_NE(
        failureOf([&] { m_raw->setCursorShape(shape(0, 0, image(0, 0), image(0, 0))); }).find("Legacy Receiver Video"),
        std::string::npos);
    installAll();
    m_raw->sync();
    EXPECT_EQ(m_router->calls(), std::vector<std::string>{"sync"});
}

TEST_F(ReceiverServiceTest, SlowFrameDoesNotHoldUpSync)
{
    installAll();
    m_router->endGate = std::make_shared<Gate>();
    m_raw->beginImageUpdate();
    m_raw->endImageUpdate(0);
    ASSERT_TRUE(m_router->endGate->waitUntilHeld());
    // Twoway, so the call returns only once the router has had it.
    m_raw->sync();
    m_raw->setFloorOwner(false);
    EXPECT_EQ(m_router->calls(), (std::vector<std::string>{"beginImageUpdate", "sync", "setFloorOwner 0"}));
    m_router->endGate->open();
    ASSERT_TRUE(m_router->waitFor(4));
    EXPECT_EQ(m_router->calls().back(), "endImageUpdate 0");
}

// A frame's begin and pieces may wait for its end before the frame thread is woken; each case
// is a way they must reach the router without that end.
struct HandOverCase {
    const char* name;
    std::size_t handOverBytes;
    std::size_t maxQueuedBytes;
    bool drain;
    // Calls that must reach the router: a piece that found room may still wait for the end.
    std::size_t reached;
};

const HandOverCase kHandOverCases[] = {
    // Every piece reaches the bytes a frame may hold back: the thread starts on each.
    {"PiecesBeyondTheHandOverBytes", 600, 64u * 1024u * 1024u, false, 4},
    // The second piece finds no room: the calls held back must be taken, or the sender waits for
    // room only they can free.
    {"QueueFullOfHeldPieces", 1024u * 1024u, 1000, false, 3},
    {"Drain", 1024u * 1024u, 64u * 1024u * 1024u, true, 4},
};

class HandOverTest : public ReceiverServiceTest, public ::testing::WithParamInterface<HandOverCase> {
protected:
    ReceiverService::Limits limits() const override
    {
        ReceiverService::Limits limits = ReceiverServiceTest::limits();
        limits.handOverBytes = GetParam().handOverBytes;
        limits.maxQueuedBytes = GetParam().maxQueuedBytes;
        return limits;
    }
};

TEST_P(HandOverTest, FrameWithoutItsEndReachesTheRouter)
{
    installAll();
    m_proxy->beginImageUpdate();
    for (int i = 0; i < 3; ++i) {
        m_proxy->putImageUpdate(LegacyProtocol::Tavix3, static_cast<short>(i), 0, 10, 10,
                                std::vector<unsigned char>(600, static_cast<unsigned char>(i)));
    }
    m_proxy->flushBatches();
    if (GetParam().drain) {
        // A twoway call on the same connection returns once the pieces before it were dispatched.
        m_raw->ice_ping();
        ASSERT_TRUE(m_service->drain(kWaitMs));
    }
    const std::vector<std::string> frame = {"beginImageUpdate", "putImageUpdate 2 0,0 10x10 600",
                                            "putImageUpdate 2 1,0 10x10 600", "putImageUpdate 2 2,0 10x10 600"};
    const std::size_t reached = GetParam().reached;
    ASSERT_TRUE(m_router->waitFor(reached));
    const auto calls = m_router->calls();
    ASSERT_LE(calls.size(), frame.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(reached)),
              std::vector<std::string>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(reached)));
}

INSTANTIATE_TEST_SUITE_P(Table, HandOverTest, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HeldBackSenderTest : public ReceiverServiceTest {
protected:
    ReceiverService::Limits limits() const override
    {
        ReceiverService::Limits limits = ReceiverServiceTest::limits();
        limits.maxQueuedBytes = 1000;
        limits.queueWaitMs = 300;
        return limits;
    }
};

// The frame thread takes all that is queued at once; what it holds still counts against the
// queue's bytes until the router is done with it.
TEST_F(HeldBackSenderTest, PieceBeyondTheQueuedBytesIsRefusedAndTheConnectionRecovers)
{
    installAll();
    m_router->endGate = std::make_shared<Gate>();
    m_raw->beginImageUpdate();
    m_raw->putImageUpdate(OrvCodec::Tavix3, 0, 0, 10, 10, std::vector<unsigned char>(600, 1));
    m_raw->endImageUpdate(1);
    ASSERT_TRUE(m_router->endGate->waitUntilHeld());
    m_raw->putImageUpdate(OrvCodec::Tavix3, 1, 0, 10, 10, std::vector<unsigned char>(600, 2));
    const std::string failure =
        failureOf([&] { m_raw->putImageUpdate(OrvCodec::Tavix3, 2, 0, 10, 10, std::vector<unsigned char>(600, 3)); });
    EXPECT_NE(failure.find("bytes still wait for the display after 300 ms, limit 1000 bytes"), std::string::npos)
        << failure;
    m_router->endGate->open();
    m_raw->putImageUpdate(OrvCodec::Tavix3, 3, 0, 10, 10, std::vector<unsigned char>(600, 4));
    m_raw->endImageUpdate(0);
    ASSERT_TRUE(m_router->waitFor(6));
    EXPECT_EQ(m_router->calls(), (std::vector<std::string>{"beginImageUpdate", "putImageUpdate 2 0,0 10x10 600",
                                                           "endImageUpdate 1", "putImageUpdate 2 1,0 10x10 600",
                                                           "putImageUpdate 2 3,0 10x10 600", "endImageUpdate 0"}));
}

TEST_F(ReceiverServiceTest, PamWaitingForTheUserDoesNotBlockSyncAndAnswersInOrder)
{
    installAll();
    m_router->pamGate = std::make_shared<Gate>();
    LegacyProtocol::PamMessage first;
    first.text = "Password:";
    LegacyProtocol::PamMessage second;
    second.style = 1;
    second.text = "Token:";
    auto pending =
        m_raw->begin_getPamResponse(Translations::translate(std::vector<LegacyProtocol::PamMessage>{first, second}));
    ASSERT_TRUE(m_router->pamGate->waitUntilHeld());
    m_raw->sync();
    m_router->pamGate->open();
    Ice::StringSeq responses;
    m_raw->end_getPamResponse(responses, pending);
    EXPECT_EQ(responses, (Ice::StringSeq{"answer Password:", "answer Token:"}));
}

TEST_F(ReceiverServiceTest, PamRouterThatThrowsFailsTheCallAndServiceGoesOn)
{
    installAll();
    m_router->pamThrows = true;
    std::vector<std::string> responses;
    EXPECT_NE(
        failureOf([&] { m_proxy->getPamResponse({LegacyProtocol::PamMessage()}, responses); }).find("UnknownException"),
        std::string::npos);
    m_raw->sync();
    EXPECT_EQ(m_router->calls().back(), "sync");
}

TEST_F(ReceiverServiceTest, ShutdownCancelsAPendingPamReply)
{
    installAll();
    auto gate = std::make_shared<Gate>();
    m_router->pamGate = gate;
    auto pending = m_raw->begin_getPamResponse(Receiver::PamMessageSeq(1));
    ASSERT_TRUE(gate->waitUntilHeld());
    // The router never answers within the limit: shutdown answers for it and does not hang.
    m_service->shutdown();
    Ice::StringSeq responses;
    EXPECT_THROW(m_raw->end_getPamResponse(responses, pending), Ice::ObjectNotExistException);
    gate->open();
}

} // namespace

namespace {

class CountingCursorRouter : public ICursorMediaPlaneRouter {
public:
    void sendData(LegacyProtocol::ICursorShapeData shape) override { lastWidth = shape.width, ++shapes; }
    void sendPosition(short x, short y) override { lastX = x, lastY = y; }
    int shapes = 0;
    int lastWidth = 0;
    short lastX = 0;
    short lastY = 0;
};

TEST(CursorMediaPlaneServiceTest, ChecksShapesAndNeedsARouter)
{
    CursorMediaPlaneServicePtr service = new CursorMediaPlaneService("cursor-plane");
    EXPECT_EQ(service->ident().name, "cursor-plane");
    EXPECT_EQ(service->iceIdent(), service->ident());
    const Ice::Current current = Ice::Current();
    try {
        service->sendPosition(1, 2, current);
        FAIL() << "no router";
    } catch (const Ice::FeatureNotSupportedException& error) {
        EXPECT_EQ(error.unsupportedFeature, "MediaStream Receiver Cursor");
    }
    auto router = std::make_shared<CountingCursorRouter>();
    service->installRouter(router);
    service->sendPosition(-3, 4, current);
    EXPECT_EQ(router->lastX, -3);
    EXPECT_EQ(router->lastY, 4);
    service->sendData(shape(2, 2, image(1, 2), image(32, 16)), current);
    EXPECT_EQ(router->shapes, 1);
    EXPECT_THROW(service->sendData(shape(2, 2, image(1, 2), image(32, 15)), current), Utilities::Exception);
    EXPECT_EQ(router->shapes, 1);
    router.reset();
    EXPECT_THROW(service->sendPosition(1, 1, current), Ice::FeatureNotSupportedException);
}

} // namespace

namespace {

using LegacyProtocol::Testing::RecordingSender;
using LegacyProtocol::Testing::RecordingSenderDisplay;

using FakeConnection = NullConnection;

// The receiver's wrapper of the sender's main object, reduced to what the receiver system asks.
class FakeSenderProxy : public NullSenderProxy {
public:
    FakeSenderProxy(Sender::ISenderIntfPrx sender, Ice::ObjectPrx display) : m_sender(sender), m_display(display) {}
    void registerReceiver(const Ice::Identity& identity) override { m_sender->registerReceiver(identity); }
    Ice::ObjectPrx getSenderDisplay() override { return m_display; }
    Ice::ObjectPrx getStreamControl() override { return m_display; }
    Ice::ObjectPrx getLens() override { return m_display; }
    Ice::ObjectPrx getCodecIntf() override { return m_display; }

private:
    Sender::ISenderIntfPrx m_sender;
    Ice::ObjectPrx m_display;
};

// A sender serving its main and display objects on TLS; a receiver that dials it and whose object
// adapter has no endpoints, so every callback comes back over the receiver's own connection.
class ReceiverSystemTest : public ReceiverServiceTest {
protected:
    void SetUp() override
    {
        ReceiverServiceTest::SetUp();
        m_senderAdapter = m_receiverCommunicator->createObjectAdapterWithEndpoints("Sender", "ssl -h 127.0.0.1 -p 0");
        m_sender = new RecordingSender();
        m_display = new RecordingSenderDisplay();
        const Ice::ObjectPrx sender = m_senderAdapter->add(m_sender, Ice::stringToIdentity("SenderImpl"));
        const Ice::ObjectPrx display = m_senderAdapter->add(m_display, Ice::stringToIdentity("Display"));
        m_senderAdapter->activate();
        m_callbackAdapter = m_senderCommunicator->createObjectAdapter("");
        m_connection.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_callbackAdapter}}, NetworkMode::ssl,
                                         20000, std::map<std::string, Ice::ObjectPrx>());
        m_senderPrx = Sender::ISenderIntfPrx::uncheckedCast(
            m_senderCommunicator->stringToProxy(m_receiverCommunicator->proxyToString(sender)));
        m_displayPrx = m_senderCommunicator->stringToProxy(m_receiverCommunicator->proxyToString(display));
    }

    Ice::ObjectAdapterPtr m_senderAdapter;
    Ice::ObjectAdapterPtr m_callbackAdapter;
    IceUtil::Handle<RecordingSender> m_sender;
    IceUtil::Handle<RecordingSenderDisplay> m_display;
    FakeConnection m_connection;
    Sender::ISenderIntfPrx m_senderPrx;
    Ice::ObjectPrx m_displayPrx;
};

TEST_F(ReceiverSystemTest, SenderDrivesTheReceiverSystemOverItsOwnConnection)
{
    auto system = LegacyProtocolFactory::createReceiverSystem(&m_connection);
    const auto services = m_connection.net->getRegisteredLocalServices();
    ASSERT_EQ(services.count("ReceiverIntf"), 1u);
    EXPECT_EQ(system->receiver().ident().name.size(), 36u);
    system->receiver().installRouter(std::weak_ptr<IReceiverControlRouter>(m_router));
    system->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(m_router));

    m_connection.net->registerRemoteService("Sender", m_senderPrx);
    system->initializeRemoteProxies(std::make_shared<FakeSenderProxy>(m_senderPrx, m_displayPrx));
    ASSERT_TRUE(system->displayProxy());
    EXPECT_TRUE(system->displayProxy()->isImagePrefetchEnabled());
    EXPECT_EQ(system->lensProxy()->underlyingProxy()->ice_isTwoway(), true);
    EXPECT_EQ(system->codecProxy()->underlyingProxy()->ice_isOneway(), true);

    // The sender's half: the callback proxy the sender built on the request's connection.
    auto receiver = LegacyProtocolFactory::createReceiverProxy(m_sender->callback());
    receiver->beginImageUpdate();
    for (int i = 0; i < 5; ++i) {
        receiver->putImageUpdate(LegacyProtocol::JPEGLS1, 0, static_cast<short>(i), 8, 1, {1, 2, 3});
    }
    receiver->endImageUpdate(5);
    receiver->flushBatches();
    EXPECT_EQ(receiver->getVordaReceiverVersion(), "20.4.2.9063");
    ASSERT_TRUE(m_router->waitFor(8));
    // Control calls do not queue behind the frame, so only the frame's own order is fixed.
    std::vector<std::string> frame;
    for (const auto& call : m_router->calls()) {
        if (call != "getVordaReceiverVersion") {
            frame.push_back(call);
        }
    }
    ASSERT_EQ(frame.size(), 7u);
    EXPECT_EQ(frame.front(), "beginImageUpdate");
    EXPECT_EQ(frame[5], "putImageUpdate 3 0,4 8x1 3");
    EXPECT_EQ(frame[6], "endImageUpdate 5");

    EXPECT_EQ(messageOf([&] { system->cursorMediaPlane(); }),
              "ReceiverSystem::cursorMediaPlane - No installed cursor media plane");
    system->createCursorMediaPlane("cursor-1");
    EXPECT_EQ(system->cursorMediaPlane().ident().name, "cursor-1");

    // Teardown removes both registrations and does not wait for the sender.
    system.reset();
    EXPECT_TRUE(m_connection.net->getRegisteredLocalServices().empty());
}

TEST_F(ReceiverSystemTest, RefusesBadConnectionsAndSenderProxies)
{
    EXPECT_EQ(messageOf([&] { LegacyProtocolFactory::createReceiverSystem(nullptr); }), "Invalid connection");
    FakeConnection empty;
    EXPECT_EQ(messageOf([&] { LegacyProtocolFactory::createReceiverSystem(&empty); }), "Only supports IceNetwork");
    auto system = LegacyProtocolFactory::createReceiverSystem(&m_connection);
    EXPECT_EQ(messageOf([&] { system->initializeRemoteProxies(nullptr); }), "Invalid sender proxy");
    EXPECT_FALSE(system->displayProxy());
}

struct TeardownCase {
    const char* name;
    NetworkStatus status;
    bool graceful; // how the receiver's connection to the sender must have been closed
};

void PrintTo(const TeardownCase& teardown, std::ostream* out)
{
    *out << teardown.name;
}

class ReceiverSystemTeardownTest : public ReceiverSystemTest, public ::testing::WithParamInterface<TeardownCase> {};

TEST_P(ReceiverSystemTeardownTest, ClosesTheSendersConnectionInTheModeTheStatusAsks)
{
    const TeardownCase& teardown = GetParam();
    auto system = LegacyProtocolFactory::createReceiverSystem(&m_connection);
    m_connection.net->registerRemoteService("Sender", m_senderPrx);
    system->initializeRemoteProxies(std::make_shared<FakeSenderProxy>(m_senderPrx, m_displayPrx));
    ASSERT_TRUE(system->displayProxy());
    const Ice::ConnectionPtr connection = system->displayProxy()->underlyingProxy()->ice_getConnection();
    ASSERT_TRUE(connection);
    connection->throwException(); // open: nothing to report yet

    m_connection.status = teardown.status;
    system.reset();
    try {
        connection->throwException();
        FAIL() << "teardown left the connection to the sender open";
    } catch (const Ice::ConnectionManuallyClosedException& error) {
        EXPECT_EQ(error.graceful, teardown.graceful);
    }
}

const TeardownCase kTeardowns[] = {
    {"Forceful", NetworkStatus::Disconnecting_Forceful, false},
    {"Graceful", NetworkStatus::Disconnecting_Graceful, true},
    {"WhileConnected", NetworkStatus::Connected, true},
};

INSTANTIATE_TEST_SUITE_P(Table, ReceiverSystemTeardownTest, ::testing::ValuesIn(kTeardowns),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(ReceiverSystemTest, DeviceFactoryProxyForwardsAndRefusesOtherObjects)
{
    IceUtil::Handle<LegacyProtocol::Testing::RecordingSenderSession> session =
        new LegacyProtocol::Testing::RecordingSenderSession();
    const Ice::ObjectPrx local = m_senderAdapter->add(session, Ice::stringToIdentity("SenderSession"));
    auto factory = LegacyProtocolAPI::createSenderDeviceFactory(
        m_senderCommunicator->stringToProxy(m_receiverCommunicator->proxyToString(local)));
    EXPECT_FALSE(factory->createKeybdMouseDevice());
    EXPECT_TRUE(session->waitForCall("createKeybdMouseDevice"));
    session->failWith("createClipboardDevice", [] { throw OrvCore::SessionAuthorizeException(); });
    EXPECT_THROW(factory->createClipboardDevice(), OrvCore::SessionAuthorizeException);

    // The display object is no sender session: the wrapper exists, its calls fail locally.
    auto other = LegacyProtocolAPI::createSenderDeviceFactory(m_displayPrx);
    EXPECT_THROW(other->createPenDevice(), IceUtil::NullHandleException);
    EXPECT_THROW(LegacyProtocolAPI::createSenderDeviceFactory(Ice::ObjectPrx()), IceUtil::NullHandleException);
}

} // namespace
