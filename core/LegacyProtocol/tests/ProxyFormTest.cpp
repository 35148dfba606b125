#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Receiver/Services/CursorMediaPlaneService.h"
#include "core/LegacyProtocol/Receiver/Services/SenderDeviceFactoryProxy.h"
#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"
#include "core/LegacyProtocol/Sender/Services/StreamControlService.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Which form (oneway, batched oneway or twoway) each call of every domain proxy takes, as the
// servant at the far end sees it: a twoway request carries a request id, a oneway one does not,
// and a batched one arrives only once its batch is flushed.
namespace {

using LegacyProtocol::Testing::TestPki;

// Records the operation and whether it carried a request id, for every servant it wraps.
class FormLog {
public:
    void add(const Ice::Current& current)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.emplace_back(current.operation, current.requestId != 0);
    }
    // "oneway" or "twoway" for the first dispatch of operation, empty when none arrived.
    std::string formOf(const std::string& operation) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries) {
            if (entry.first == operation) {
                return entry.second ? "twoway" : "oneway";
            }
        }
        return "";
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, bool>> m_entries;
};

class FormRecorder : public Ice::DispatchInterceptor {
public:
    FormRecorder(const Ice::ObjectPtr& servant, FormLog& log) : m_servant(servant), m_log(log) {}
    bool dispatch(Ice::Request& request) override
    {
        m_log.add(request.getCurrent());
        return m_servant->ice_dispatch(request);
    }

private:
    Ice::ObjectPtr m_servant;
    FormLog& m_log;
};

class QuietStreams : public IStreamControlRouter {
public:
    std::string createVideoStream(int) override { return "v"; }
    void destroyVideoStream(const std::string&) override {}
    std::string getCapabilities() override { return ""; }
    std::string createCursorStream() override { return "c"; }
    void destroyCursorStream(const std::string&) override {}
    std::string createNotificationStream() override { return "n"; }
    void destroyNotificationStream(const std::string&) override {}
};

class QuietCursor : public ICursorMediaPlaneRouter {
public:
    void sendData(LegacyProtocol::ICursorShapeData) override {}
    void sendPosition(short, short) override {}
};

class ProxyFormFixture {
public:
    ProxyFormFixture(const TestPki::Credential& ca, const TestPki::Credential& leaf)
    {
        server = makeCommunicator(ca, &leaf);
        client = makeCommunicator(ca, nullptr);
        adapter = server->createObjectAdapterWithEndpoints("Forms", "ssl -h 127.0.0.1 -p 0");
        // Active before the first request: the device-factory wrapper asks at construction.
        adapter->activate();
        m_streams = new StreamControlService();
        m_streams->installRouter(m_streamRouter);
        m_cursor = new CursorMediaPlaneService("cursor");
        m_cursor->installRouter(m_cursorRouter);
        receiver = std::make_shared<ReceiverProxy>(
            Receiver::IReceiverIntfPrx::uncheckedCast(serve(new LegacyProtocol::Testing::RecordingReceiver())));
        display = std::make_shared<SenderDisplayProxy>(
            Sender::ISenderDisplayIntfPrx::uncheckedCast(serve(new LegacyProtocol::Testing::RecordingSenderDisplay())));
        codec = std::make_shared<CodecProxy>(
            OrvCodec::ICodecIntfPrx::uncheckedCast(serve(new LegacyProtocol::Testing::RecordingCodec())));
        lens = std::make_shared<LensProxy>(
            Sender::IIceSenderLensPrx::uncheckedCast(serve(new LegacyProtocol::Testing::RecordingLens())));
        streams = std::make_shared<StreamControlProxy>(MediaStream::IStreamControlPrx::uncheckedCast(serve(m_streams)));
        cursor = LegacyProtocolFactory::createCursorMediaPlaneProxy(serve(m_cursor));
        factoryObject = serve(new LegacyProtocol::Testing::RecordingSenderSession());
        factory = LegacyProtocolAPI::createSenderDeviceFactory(factoryObject);
        const Ice::ObjectPrx local =
            adapter->add(new LegacyProtocol::Testing::RecordingLens(), Ice::stringToIdentity("barrier"));
        m_barrier = client->stringToProxy(server->proxyToString(local));
        barrier();
        log.clear();
    }
    ~ProxyFormFixture()
    {
        receiver.reset();
        display.reset();
        codec.reset();
        lens.reset();
        streams.reset();
        cursor.reset();
        factory.reset();
        client->destroy();
        server->destroy();
    }

    // Every request sent on the connection before this twoway one has been dispatched once it
    // returns: the server dispatches one request of a connection at a time, in order.
    void barrier() { m_barrier->ice_ping(); }

    FormLog log;
    Ice::CommunicatorPtr server;
    Ice::CommunicatorPtr client;
    Ice::ObjectAdapterPtr adapter;
    std::shared_ptr<ReceiverProxy> receiver;
    std::shared_ptr<SenderDisplayProxy> display;
    std::shared_ptr<CodecProxy> codec;
    std::shared_ptr<LensProxy> lens;
    std::shared_ptr<StreamControlProxy> streams;
    std::shared_ptr<ICursorMediaPlaneProxy> cursor;
    Ice::ObjectPrx factoryObject;
    std::shared_ptr<ISenderDeviceFactoryProxy> factory;

private:
    static Ice::CommunicatorPtr makeCommunicator(const TestPki::Credential& ca, const TestPki::Credential* identity)
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(ca, identity);
        init.properties->setProperty("Ice.ThreadPool.Server.Size", "2");
        init.properties->setProperty("Ice.ThreadPool.Server.Serialize", "1");
        return Ice::initialize(init);
    }

    Ice::ObjectPrx serve(const Ice::ObjectPtr& servant)
    {
        const Ice::ObjectPrx local =
            adapter->add(new FormRecorder(servant, log), Ice::stringToIdentity(IceUtil::generateUUID()));
        return client->stringToProxy(server->proxyToString(local));
    }

    StreamControlServicePtr m_streams;
    CursorMediaPlaneServicePtr m_cursor;
    std::shared_ptr<QuietStreams> m_streamRouter = std::make_shared<QuietStreams>();
    std::shared_ptr<QuietCursor> m_cursorRouter = std::make_shared<QuietCursor>();
    Ice::ObjectPrx m_barrier;
};

struct FormCase {
    const char* name;
    std::function<void(ProxyFormFixture&)> call;
    const char* operation;
    const char* form; // "oneway", "batch" or "twoway"
};

LegacyProtocol::ICursorShapeData emptyShape()
{
    return LegacyProtocol::ICursorShapeData();
}

const FormCase kForms[] = {
    // The sender's calls to the receiver: frame pieces batched, the rest of a frame and the
    // notifications oneway, whatever has an answer twoway.
    {"ReceiverBeginImageUpdate", [](auto& f) { f.receiver->beginImageUpdate(); }, "beginImageUpdate", "oneway"},
    {"ReceiverPutImageUpdate",
     [](auto& f) {
         f.receiver->putImageUpdate(LegacyProtocol::RAW, 0, 0, 1, 1, {1, 2, 3, 4});
     },
     "putImageUpdate", "batch"},
    {"ReceiverPutCopy", [](auto& f) { f.receiver->putCopy(0, 0, 1, 1, 2, 2); }, "putCopy", "oneway"},
    {"ReceiverEndImageUpdate", [](auto& f) { f.receiver->endImageUpdate(1); }, "endImageUpdate", "batch"},
    {"ReceiverSetCursorShape", [](auto& f) { f.receiver->setCursorShape(emptyShape()); }, "setCursorShape", "oneway"},
    {"ReceiverSetCursorPosition", [](auto& f) { f.receiver->setCursorPosition(1, 2); }, "setCursorPosition", "oneway"},
    {"ReceiverChangeDisplayResolution",
     [](auto& f) {
         f.receiver->changeDisplayResolution({800, 600});
     },
     "changeDisplayResolution", "oneway"},
    {"ReceiverSetFloorOwner", [](auto& f) { f.receiver->setFloorOwner(true); }, "setFloorOwner", "oneway"},
    {"ReceiverGetPamResponse",
     [](auto& f) {
         std::vector<std::string> responses;
         f.receiver->getPamResponse({LegacyProtocol::PamMessage()}, responses);
     },
     "getPamResponse", "twoway"},
    {"ReceiverSync", [](auto& f) { f.receiver->sync(); }, "sync", "oneway"},
    {"ReceiverDisconnect", [](auto& f) { f.receiver->disconnect(); }, "disconnect", "twoway"},
    {"ReceiverReconnect", [](auto& f) { f.receiver->reconnect("k"); }, "reconnect", "twoway"},
    {"ReceiverSetReconnectCookie", [](auto& f) { f.receiver->setReconnectCookie("k"); }, "setReconnectCookie",
     "oneway"},
    {"ReceiverGetHostName",
     [](auto& f) {
         std::string host;
         f.receiver->getHostName(host);
     },
     "getHostName", "twoway"},
    {"ReceiverGetVersion", [](auto& f) { f.receiver->getVordaReceiverVersion(); }, "getVordaReceiverVersion", "twoway"},
    {"ReceiverConnectionCompleteProbe", [](auto& f) { f.receiver->isConnectionCompleteSupported(); },
     "isConnectionCompleteSupported", "twoway"},
    {"ReceiverLensEnable", [](auto& f) { f.receiver->lensEnableEvent(); }, "lensEnableEvent", "twoway"},
    {"ReceiverLensDisable", [](auto& f) { f.receiver->lensDisableEvent(); }, "lensDisableEvent", "twoway"},
    {"ReceiverLensViewport", [](auto& f) { f.receiver->lensViewportEvent({LegacyProtocol::LensViewport()}); },
     "lensViewportEvent", "twoway"},
    {"ReceiverPing", [](auto& f) { f.receiver->ping(); }, "ice_ping", "oneway"},

    // The receiver's calls to the sender's display, codec, lens, stream control and cursor plane.
    {"DisplayRequestImageUpdate", [](auto& f) { f.display->requestImageUpdate(true); }, "requestImageUpdate", "oneway"},
    {"DisplayGetProperties", [](auto& f) { f.display->getDisplayProperties(); }, "getDisplayProperties", "twoway"},
    {"DisplaySetProperties",
     [](auto& f) {
         f.display->setDisplayProperties({1, 1});
     },
     "setDisplayProperties", "twoway"},
    {"DisplayPrefetch", [](auto& f) { f.display->isImagePrefetchEnabled(); }, "isImagePrefetchEnabled", "twoway"},
    {"DisplaySetDisplays", [](auto& f) { f.display->setDisplays({}); }, "setDisplays", "twoway"},
    {"DisplayExperienceMode", [](auto& f) { f.display->setExperienceMode(LegacyProtocol::AdjustImageQuality); },
     "setExperienceMode", "oneway"},
    {"DisplayMinimumQuality", [](auto& f) { f.display->setMinimumImageQuality(1); }, "setMinimumImageQuality",
     "oneway"},
    {"DisplayMinimumRate", [](auto& f) { f.display->setMinimumUpdateRate(1); }, "setMinimumUpdateRate", "oneway"},
    {"DisplayBandwidth", [](auto& f) { f.display->setDesiredBandwidth(1); }, "setDesiredBandwidth", "oneway"},
    {"CodecSet", [](auto& f) { f.codec->setCodec(LegacyProtocol::Tavix2); }, "setCodec", "oneway"},
    {"CodecGet", [](auto& f) { f.codec->getCodec(); }, "getCodec", "twoway"},
    {"CodecSetQuality", [](auto& f) { f.codec->setQualityFactor(5); }, "setQualityFactor", "oneway"},
    {"CodecGetQuality", [](auto& f) { f.codec->getQualityFactor(); }, "getQualityFactor", "twoway"},
    {"CodecSupported", [](auto& f) { f.codec->getSupportedCodecs(); }, "getSupportedCodecs", "twoway"},
    {"CodecBoost", [](auto& f) { f.codec->setQualityBoost(true); }, "setQualityBoost", "oneway"},
    {"LensEnabled", [](auto& f) { f.lens->isLensEnabled(); }, "isLensEnabled", "twoway"},
    {"LensViewport", [](auto& f) { f.lens->getLensViewport(); }, "getLensViewport", "twoway"},
    {"StreamsGridPipeline", [](auto& f) { f.streams->enableGridPipeline(); }, "enableGridPipeline", "twoway"},
    {"StreamsCreateVideo", [](auto& f) { f.streams->createVideoStream(1); }, "createVideoStream", "twoway"},
    {"StreamsDestroyVideo", [](auto& f) { f.streams->destroyVideoStream("v"); }, "destroyVideoStream", "oneway"},
    {"StreamsCapabilities", [](auto& f) { f.streams->getCapabilities(); }, "getCapabilities", "twoway"},
    {"StreamsCreateCursor", [](auto& f) { f.streams->createCursorStream(); }, "createCursorStream", "twoway"},
    {"StreamsDestroyCursor", [](auto& f) { f.streams->destroyCursorStream("c"); }, "destroyCursorStream", "oneway"},
    {"StreamsCreateNotification", [](auto& f) { f.streams->createNotificationStream(); }, "createNotificationStream",
     "twoway"},
    {"StreamsDestroyNotification", [](auto& f) { f.streams->destroyNotificationStream("n"); },
     "destroyNotificationStream", "oneway"},
    {"StreamsStatus", [](auto& f) { f.streams->getSenderStatus(); }, "getSenderStatus", "twoway"},
    {"CursorPlaneData", [](auto& f) { f.cursor->sendData(emptyShape()); }, "sendData", "oneway"},
    {"CursorPlanePosition", [](auto& f) { f.cursor->sendPosition(3, 4); }, "sendPosition", "oneway"},

    // The receiver's device-factory wrapper: its one type check and every create call wait.
    {"FactoryTypeCheck", [](auto& f) { LegacyProtocolAPI::createSenderDeviceFactory(f.factoryObject); }, "ice_isA",
     "twoway"},
    {"FactoryAudio", [](auto& f) { f.factory->createVirtualAudioDevice(); }, "createVirtualAudioDevice", "twoway"},
    {"FactoryMic", [](auto& f) { f.factory->createPhysicalMicDevice(); }, "createPhysicalMicDevice", "twoway"},
    {"FactoryKeybdMouse", [](auto& f) { f.factory->createKeybdMouseDevice(); }, "createKeybdMouseDevice", "twoway"},
    {"FactoryPen", [](auto& f) { f.factory->createPenDevice(); }, "createPenDevice", "twoway"},
    {"FactoryUsb", [](auto& f) { f.factory->createVirtualUsbDevice(); }, "createVirtualUsbDevice", "twoway"},
    {"FactoryClipboard", [](auto& f) { f.factory->createClipboardDevice(); }, "createClipboardDevice", "twoway"},
    {"FactorySmartcard", [](auto& f) { f.factory->createSmartcardBusTransport(); }, "createSmartcardBusTransport",
     "twoway"},
};

class ProxyFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_ca = s_pki->makeCa("ca", "Test CA", TestPki::KeyType::EcP256);
        s_leaf =
            s_pki->makeLeaf("server", s_ca, "server.test", {"DNS:localhost", "IP:127.0.0.1"}, TestPki::KeyType::EcP256);
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    static TestPki* s_pki;
    static TestPki::Credential s_ca;
    static TestPki::Credential s_leaf;
};

TestPki* ProxyFormTest::s_pki = nullptr;
TestPki::Credential ProxyFormTest::s_ca;
TestPki::Credential ProxyFormTest::s_leaf;

// One connection for the whole table: each row starts from an empty log and a drained connection.
TEST_F(ProxyFormTest, TheServantSeesTheDeclaredFormOfEveryCall)
{
    ProxyFormFixture fixture(s_ca, s_leaf);
    for (const FormCase& row : kForms) {
        SCOPED_TRACE(row.name);
        fixture.log.clear();
        row.call(fixture);
        fixture.barrier();
        std::string seen = fixture.log.formOf(row.operation);
        if (seen.empty()) {
            // Held back until the batch goes out.
            fixture.receiver->flushBatches();
            fixture.barrier();
            seen = fixture.log.formOf(row.operation) == "oneway" ? "batch" : "never sent";
        }
        EXPECT_EQ(seen, row.form);
    }
}

} // namespace
