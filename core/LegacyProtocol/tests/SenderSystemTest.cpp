/*
 * Runs the sender half of the legacy protocol against the receiver half over a loopback Ice
 * connection and checks what arrives on the far side. A test calls a proxy on one half, the
 * service on the other half hands the request to the router installed there, and that router is a
 * recording object that turns each callback into a line of text. Since callbacks run on Ice
 * dispatch threads, the logs are locked and tests wait for a number of lines before comparing
 * them. The fixture creates the recording routers but leaves installing them to each test, because
 * several tests depend on a slot being empty. Table-driven suites cover refused display changes,
 * malformed requests, router slots and connection closing, and the rest cover registration, failed
 * construction, concurrent swaps and teardown.
 */
#include "core/LegacyProtocol/Sender/Services/SenderSystem.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Receiver/Services/SenderDeviceFactoryProxy.h"
#include "core/LegacyProtocol/Sender/Services/SenderDeviceFactory.h"
#include "core/LegacyProtocol/testing/ExceptionText.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/SilentListener.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/contract/testing/NullSenderProxy.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using LegacyProtocol::Testing::LegacyLoopback;
using LegacyProtocol::Testing::messageOf;
using LegacyProtocol::Testing::SenderLoopbackTest;
using LegacyProtocol::Testing::TestPki;

// Upper bound for waits on other threads, in milliseconds. The waits end as soon as their
// condition holds, so the full 20 seconds are spent only when a test is about to fail.
const int kWaitMs = 20000;

// A list of calls as text, with a bounded wait for a count.
class CallLog {
public:
    // Called from dispatch threads and test threads alike. Lines are only ever appended, so a
    // count that waitFor has seen can't shrink again.
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        m_changed.notify_all();
    }
    // Returns a copy taken under the lock, so a test can iterate over it while late callbacks
    // still append to the log.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Counts whole lines that match exactly: "setDisplays 0" doesn't count "setDisplays 2" or a
    // longer line that starts the same way.
    std::size_t count(const std::string& call) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count(m_calls.begin(), m_calls.end(), call));
    }
    // The count is the total since the log was created, not the number of new lines. More lines
    // than asked for also satisfy it, and a log that is already long enough returns at once. False
    // means the bound ran out, so callers wrap it in ASSERT_TRUE before they read the log.
    bool waitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_calls.size() >= count; });
    }

private:
    // Mutable so that the const readers can lock it. It guards m_calls, and m_changed waits on it.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_calls;
};

// The receiver's routers: every callback becomes one line.
class ReceiverRouters : public IReceiverControlRouter, public IReceiverVideoRouter, public CallLog {
public:
    // Appends one answer per message and leaves what is already in responses alone. A prompt
    // "Password:" gives "answer Password:", so the test can tell that the text travelled both
    // ways.
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override
    {
        record("getPamResponse");
        for (const auto& message : messages) {
            responses.push_back("answer " + message.text);
        }
    }
    void sync() override { record("sync"); }
    void disconnect() override { record("disconnect"); }
    void reconnect(const std::string& cookie) override { record("reconnect " + cookie); }
    void setReconnectCookie(const std::string& cookie) override { record("setReconnectCookie " + cookie); }
    // record returns nothing, so the comma only sequences it before the assignment here and before
    // the returned value in the one-line getters. The log entry therefore exists before the answer
    // goes back to the caller.
    void getHostName(std::string& name) override { record("getHostName"), name = "receiver-host"; }
    std::string getVordaReceiverVersion() override { return record("getVordaReceiverVersion"), "20.4.2.9063"; }
    void beginImageUpdate() override { record("begin"); }
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override
    {
        std::ostringstream line;
        // The line holds codec, position, size, byte count and first data byte. Piece number 3 of
        // the frame test becomes "put 0 6,8 2x2 16 3". The byte is converted to int so that it
        // prints as a number and not as a character, and front() is skipped for empty data, where
        // it would be undefined.
        line << "put " << codec << " " << x << "," << y << " " << width << "x" << height << " " << data.size() << " "
             << (data.empty() ? 0 : int(data.front()));
        record(line.str());
    }
    void putCopy(short a, short b, short c, short d, short e, short f) override
    {
        std::ostringstream line;
        // All six values go into the line in parameter order, so two swapped arguments on the way
        // would change the text.
        line << "copy " << a << " " << b << " " << c << " " << d << " " << e << " " << f;
        record(line.str());
    }
    void endImageUpdate(int count) override { record("end " + std::to_string(count)); }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override
    {
        record("resolution " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) override
    {
        record("shape " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
    }
    void setCursorPosition(short x, short y) override
    {
        record("position " + std::to_string(x) + "," + std::to_string(y));
    }
    void lensEnabled() override { record("lensEnabled"); }
    void lensDisabled() override { record("lensDisabled"); }
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override
    {
        record("lensViewport " + std::to_string(viewports.size()));
    }
};

// Every router of the sender half in one recording object.
class SenderRouters : public ISenderDisplayVideoRouter,
                      public ISenderDisplayPropertiesRouter,
                      public ICodecRouter,
                      public ILensRouter,
                      public IStreamControlRouter,
                      public ISenderDeviceFactoryRouter,
                      public CallLog {
public:
    // When set, it runs inside both display setters after the call has been recorded, so a refused
    // call still leaves its line. No lock protects it: change it only while no display setter can
    // be running, as between two twoway calls.
    std::function<void()> displaySetterThrows;
    std::function<void()> createThrows;
    OrvCore::SessionIceIntfPrx peer() const
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        return m_peer;
    }

    void requestImageUpdate(bool full) override { record(std::string("requestImageUpdate ") + (full ? "1" : "0")); }
    void setExperienceMode(LegacyProtocol::ExperienceMode mode) override
    {
        record("setExperienceMode " + std::to_string(mode));
    }
    void setMinimumImageQuality(int quality) override { record("setMinimumImageQuality " + std::to_string(quality)); }
    void setMinimumUpdateRate(int rate) override { record("setMinimumUpdateRate " + std::to_string(rate)); }
    void setDesiredBandwidth(int bandwidth) override { record("setDesiredBandwidth " + std::to_string(bandwidth)); }

    // The getters of this class answer with fixed values that the translation test expects back
    // unchanged, so both places have to be edited together.
    LegacyProtocol::DisplaySize getDisplayProperties() override
    {
        record("getDisplayProperties");
        LegacyProtocol::DisplaySize size;
        size.width = 2560;
        size.height = 1440;
        return size;
    }
    void setDisplayProperties(LegacyProtocol::DisplaySize size) override
    {
        record("setDisplayProperties " + std::to_string(size.width) + "x" + std::to_string(size.height));
        if (displaySetterThrows) {
            displaySetterThrows();
        }
    }
    void setDisplays(std::vector<LegacyProtocol::DisplayProperties> displays) override
    {
        record("setDisplays " + std::to_string(displays.size()));
        if (displaySetterThrows) {
            displaySetterThrows();
        }
    }

    void setCodec(LegacyProtocol::ImageCodec codec) override { record("setCodec " + std::to_string(codec)); }
    LegacyProtocol::ImageCodec getCodec() override { return record("getCodec"), LegacyProtocol::JPEGLS1; }
    void setQualityFactor(int quality) override { record("setQualityFactor " + std::to_string(quality)); }
    int getQualityFactor() override { return record("getQualityFactor"), 77; }
    // The order of the list is part of the answer, because the test compares the whole vector.
    std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() override
    {
        record("getSupportedCodecs");
        return {LegacyProtocol::Tavix3, LegacyProtocol::RAW, LegacyProtocol::Tavix2};
    }
    void setQualityBoost(bool boost) override { record(std::string("setQualityBoost ") + (boost ? "1" : "0")); }

    bool isLensEnabled() override { return record("isLensEnabled"), true; }
    std::vector<LegacyProtocol::LensViewport> getLensViewports() override
    {
        record("getLensViewports");
        LegacyProtocol::LensViewport first;
        first.x = 1, first.y = 2, first.width = 3, first.height = 4;
        LegacyProtocol::LensViewport second;
        // The values differ from one another and x is negative, so a swapped field or a lost sign
        // would show up in the comparison.
        second.x = -5, second.y = 6, second.width = 70, second.height = 80;
        return {first, second};
    }

    std::string createVideoStream(int preference) override
    {
        return record("createVideoStream " + std::to_string(preference)), "video-plane";
    }
    void destroyVideoStream(const std::string& id) override { record("destroyVideoStream " + id); }
    std::string getCapabilities() override { return record("getCapabilities"), "enctype:H264gpu;"; }
    std::string createCursorStream() override { return record("createCursorStream"), "cursor-plane"; }
    void destroyCursorStream(const std::string& id) override { record("destroyCursorStream " + id); }
    std::string createNotificationStream() override { return record("createNotificationStream"), "note-plane"; }
    void destroyNotificationStream(const std::string& id) override { record("destroyNotificationStream " + id); }

    // Shared body of the device creators. The kind is both the log line and the identity of the
    // returned proxy. createProxy needs no servant behind that identity, so the result is non-null
    // but nothing answers calls made on it.
    Ice::ObjectPrx created(const char* kind, const Ice::Current& current)
    {
        record(kind);
        if (createThrows) {
            createThrows();
        }
        return current.adapter->createProxy(Ice::stringToIdentity(kind));
    }
    Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& c) override { return created("audio", c); }
    Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& c) override { return created("mic", c); }
    Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& c) override { return created("keybdMouse", c); }
    Ice::ObjectPrx createPenDevice(const Ice::Current& c) override { return created("pen", c); }
    Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& c) override { return created("usb", c); }
    Ice::ObjectPrx createClipboardDevice(const Ice::Current& c) override { return created("clipboard", c); }
    Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& c) override { return created("smartcard", c); }
    void removeDeviceSession(const std::string& id, const Ice::Current&) override { record("remove " + id); }
    void onConnect(OrvCore::SessionIceIntfPrx peer) override
    {
        {
            // The inner block releases this mutex before record takes the log's own, so the two
            // locks are never held together. Storing the peer first also means that whoever sees
            // the "onConnect" line finds the peer already set.
            std::lock_guard<std::mutex> lock(m_peerMutex);
            m_peer = peer;
        }
        record("onConnect " + peer->ice_getIdentity().name);
    }
    void onDisconnect() override { record("onDisconnect"); }

private:
    mutable std::mutex m_peerMutex;
    OrvCore::SessionIceIntfPrx m_peer;
};

// Turns the outcome of a call into text: empty for success, the streamed form for an Ice
// exception, and "std: " plus the message for other standard exceptions. Tests compare with "" or
// search for a part of the text.
std::string failureOf(const std::function<void()>& call)
{
    try {
        // This handler has to stay ahead of the std::exception one. Ice exceptions derive from
        // std::exception too, and the broader handler would catch them first and lose the streamed
        // detail.
        call();
    } catch (const Ice::Exception& error) {
        std::ostringstream text;
        text << error;
        return text.str();
    } catch (const std::exception& error) {
        return std::string("std: ") + error.what();
    }
    return "";
}

// Fixture for the tests below. It adds the sender's proxy of the receiver and one recording router
// for each half to the loopback of the base class.
class SenderSystemTest : public SenderLoopbackTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the next line already uses m_loop.
        SenderLoopbackTest::SetUp();
        m_receiver = m_loop->senderSystem->receiverProxy();
        m_receiverRouters = std::make_shared<ReceiverRouters>();
        m_routers = std::make_shared<SenderRouters>();
    }

    void TearDown() override
    {
        // Gives up the fixture's reference to the receiver proxy before the base class takes the
        // loopback down, so nothing held here outlives it.
        m_receiver.reset();
        SenderLoopbackTest::TearDown();
    }

    // The receiver gets weak pointers only. The routers keep working because m_receiverRouters
    // owns them for the length of the test.
    void installReceiverRouters()
    {
        m_loop->receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverControlRouter>(m_receiverRouters));
        m_loop->receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(m_receiverRouters));
    }

    // Puts the same object into all six router slots of the sender, so calls to different services
    // end up in one log.
    void installSenderRouters(const std::shared_ptr<SenderRouters>& routers)
    {
        ISenderSystem& system = *m_loop->senderSystem;
        system.senderDisplay().installRouter(std::weak_ptr<ISenderDisplayVideoRouter>(routers));
        system.senderDisplay().installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter>(routers));
        system.codecControl().installRouter(std::weak_ptr<ICodecRouter>(routers));
        system.lensControl().installRouter(std::weak_ptr<ILensRouter>(routers));
        system.streamControl().installRouter(std::weak_ptr<IStreamControlRouter>(routers));
        // This slot takes a shared pointer while the others take weak ones, so the device factory
        // keeps the router alive by itself until it is replaced or uninstalled.
        system.deviceFactory().installRouter(routers);
    }

    // Addresses the display service directly instead of through the receiver's displayProxy. Calls
    // made on it are twoway, so a failure in the sender's dispatch comes back to the caller,
    // whereas a oneway call could not report it. uncheckedCast sends nothing over the network.
    Sender::ISenderDisplayIntfPrx rawDisplay() const
    {
        return Sender::ISenderDisplayIntfPrx::uncheckedCast(m_loop->senderService("SenderDisplay"));
    }
    OrvCore::SenderSessionIceIntfPrx rawFactory() const
    {
        return OrvCore::SenderSessionIceIntfPrx::uncheckedCast(m_loop->senderService("SenderDeviceFactory"));
    }

    std::shared_ptr<IReceiverProxy> m_receiver;
    std::shared_ptr<ReceiverRouters> m_receiverRouters;
    std::shared_ptr<SenderRouters> m_routers;
};

// Sends one frame of 40 pieces, a copy and an end marker, then compares the receiver's complete
// log with the expected sequence, so a lost, repeated or reordered call fails the test.
TEST_F(SenderSystemTest, FrameReachesTheReceiverCompleteAndInOrder)
{
    installReceiverRouters();
    ASSERT_TRUE(m_receiver);
    const int pieces = 40;
    m_receiver->beginImageUpdate();
    // Piece i sits at x = 2 * i and carries 2 * 2 * 4 = 16 bytes that all hold i. Position and
    // content thus identify the piece independently of each other.
    for (int i = 0; i < pieces; ++i) {
        // 2x2 RAW pieces of 4 bytes a pixel, each tagged with its number.
        m_receiver->putImageUpdate(LegacyProtocol::RAW, static_cast<short>(2 * i), 8, 2, 2,
                                   std::vector<unsigned char>(16, static_cast<unsigned char>(i)));
    }
    m_receiver->putCopy(0, 0, 16, 16, 32, 32);
    m_receiver->endImageUpdate(pieces + 1);
    m_receiver->flushBatches();
    // A twoway call on the same connection answers while the frame is on its way.
    EXPECT_EQ(m_receiver->getVordaReceiverVersion(), "20.4.2.9063");
    // 44 lines in all: one begin, 40 pieces, one copy, one end and the version request.
    ASSERT_TRUE(m_receiverRouters->waitFor(pieces + 4));

    std::vector<std::string> frame;
    for (const auto& call : m_receiverRouters->calls()) {
        // The version request isn't part of the frame and may land anywhere among its calls, so it
        // is taken out before the order is compared.
        if (call != "getVordaReceiverVersion") {
            frame.push_back(call);
        }
    }
    std::vector<std::string> expected = {"begin"};
    for (int i = 0; i < pieces; ++i) {
        expected.push_back("put 0 " + std::to_string(2 * i) + ",8 2x2 16 " + std::to_string(i));
    }
    // The copy was sent at once, the pieces only at the flush: the copy overtakes them, and the
    // receiver sees it as the sender's order on the wire.
    expected.insert(expected.begin() + 1, "copy 0 0 16 16 32 32");
    // The end marker carries 41, the 40 pieces plus the copy, and has to come last even though the
    // copy moved ahead of the pieces.
    expected.push_back("end " + std::to_string(pieces + 1));
    EXPECT_EQ(frame, expected);
}

// Mixes callbacks that return data with ones that only notify. The answers are checked where they
// arrive, the notifications through the receiver's log.
TEST_F(SenderSystemTest, ControlCallbacksAndTheirAnswersCrossOverTheReceiversConnection)
{
    installReceiverRouters();
    std::vector<std::string> responses;
    LegacyProtocol::PamMessage prompt;
    prompt.text = "Password:";
    m_receiver->getPamResponse({prompt}, responses);
    EXPECT_EQ(responses, std::vector<std::string>{"answer Password:"});
    std::string host;
    m_receiver->getHostName(host);
    EXPECT_EQ(host, "receiver-host");
    LegacyProtocol::DisplaySize size;
    size.width = 1280;
    size.height = 800;
    m_receiver->changeDisplayResolution(size);
    m_receiver->setCursorPosition(-4, 9);
    m_receiver->lensEnableEvent();
    m_receiver->lensViewportEvent({LegacyProtocol::LensViewport(), LegacyProtocol::LensViewport()});
    m_receiver->reconnect("cookie-1");
    // Seven calls were made above and each leaves one line. Waiting for all of them matters
    // because some may still be on their way when the last call returns.
    ASSERT_TRUE(m_receiverRouters->waitFor(7));
    const auto calls = m_receiverRouters->calls();
    for (const char* call : {"getPamResponse", "getHostName", "resolution 1280x800", "position -4,9", "lensEnabled",
                             "lensViewport 2", "reconnect cookie-1"}) {
        // Checks that each line appears exactly once and deliberately says nothing about the order
        // of the calls.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1) << call;
    }
}

// Separates requests that a service answers by itself from requests that need a router. The latter
// must fail with a text that names the missing feature, which is what each table entry searches
// for.
TEST_F(SenderSystemTest, CallsThatNeedNoRouterAnswerAndTheOthersNameTheirService)
{
    // Nothing installed on either side.
    auto display = m_loop->receiverSystem->displayProxy();
    auto streams = m_loop->receiverSystem->streamControlProxy();
    // These four calls succeed with nothing installed, so their answers come from the services
    // themselves.
    EXPECT_TRUE(display->isImagePrefetchEnabled());
    EXPECT_EQ(streams->getSenderStatus(), "Unknown");
    EXPECT_EQ(failureOf([&] { streams->enableGridPipeline(); }), "");
    EXPECT_EQ(failureOf([&] { m_receiver->isConnectionCompleteSupported(); }), "");

    // One request that can't be served without a router. The feature is the part of the error text
    // that tells which service refused.
    struct NeedsRouter {
        const char* name;
        std::function<void()> call;
        const char* feature;
    };
    const NeedsRouter cases[] = {
        {"getDisplayProperties", [&] { display->getDisplayProperties(); }, "Legacy Display Properties"},
        {"requestImageUpdate", [&] { rawDisplay()->requestImageUpdate(true); }, "Legacy Display Stream"},
        {"getCodec", [&] { m_loop->receiverSystem->codecProxy()->getCodec(); }, "Legacy Codec Service"},
        {"isLensEnabled", [&] { m_loop->receiverSystem->lensProxy()->isLensEnabled(); }, "Legacy Lens Service"},
        {"getCapabilities", [&] { streams->getCapabilities(); }, "Media Stream Service"},
        {"receiver sync", [&] { Receiver::IReceiverIntfPrx::uncheckedCast(m_receiver->rawProxy())->sync(); },
         "Legacy Receiver Control"},
    };
    for (const auto& needs : cases) {
        EXPECT_NE(failureOf(needs.call).find(needs.feature), std::string::npos) << needs.name;
    }

    // One display router is not the other.
    auto videoOnly = std::make_shared<SenderRouters>();
    // The object implements both display interfaces but is installed as the video router only. A
    // properties request still has to fail, which shows that the service keeps two separate slots
    // and doesn't look for the other interface on the object.
    m_loop->senderSystem->senderDisplay().installRouter(std::weak_ptr<ISenderDisplayVideoRouter>(videoOnly));
    EXPECT_NE(failureOf([&] { display->getDisplayProperties(); }).find("Legacy Display Properties"), std::string::npos);
    // An empty weak pointer clears the slot. Without this step the image request below would find
    // videoOnly, and the check for an untouched log would fail.
    m_loop->senderSystem->senderDisplay().installRouter(std::weak_ptr<ISenderDisplayVideoRouter>());
    auto propertiesOnly = std::make_shared<SenderRouters>();
    m_loop->senderSystem->senderDisplay().installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter>(propertiesOnly));
    EXPECT_NE(failureOf([&] { rawDisplay()->requestImageUpdate(false); }).find("Legacy Display Stream"),
              std::string::npos);
    EXPECT_TRUE(videoOnly->calls().empty());
}

// Drives the receiver's proxies with routers installed everywhere. Return values are compared on
// the spot, while calls without a result are looked up in the sender's log, where enum values
// appear as numbers: AdjustBandwidth as 2 and Tavix2 as 1.
TEST_F(SenderSystemTest, ReceiverRequestsReachTheSenderRoutersTranslated)
{
    installSenderRouters(m_routers);
    auto system = m_loop->receiverSystem;
    EXPECT_EQ(system->displayProxy()->getDisplayProperties(), (LegacyProtocol::DisplaySize{2560, 1440}));
    EXPECT_EQ(system->codecProxy()->getCodec(), LegacyProtocol::JPEGLS1);
    EXPECT_EQ(system->codecProxy()->getQualityFactor(), 77);
    EXPECT_EQ(
        system->codecProxy()->getSupportedCodecs(),
        (std::vector<LegacyProtocol::ImageCodec>{LegacyProtocol::Tavix3, LegacyProtocol::RAW, LegacyProtocol::Tavix2}));
    EXPECT_TRUE(system->lensProxy()->isLensEnabled());
    const auto viewports = system->lensProxy()->getLensViewport();
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[1], (LegacyProtocol::LensViewport{-5, 6, 70, 80}));
    EXPECT_EQ(system->streamControlProxy()->createVideoStream(1), "video-plane");
    EXPECT_EQ(system->streamControlProxy()->createCursorStream(), "cursor-plane");
    EXPECT_EQ(system->streamControlProxy()->createNotificationStream(), "note-plane");
    system->streamControlProxy()->destroyVideoStream("v1");
    system->displayProxy()->requestImageUpdate(true);
    system->displayProxy()->setExperienceMode(LegacyProtocol::AdjustBandwidth);
    system->displayProxy()->setMinimumImageQuality(60);
    system->displayProxy()->setMinimumUpdateRate(25);
    system->displayProxy()->setDesiredBandwidth(5000);
    system->codecProxy()->setCodec(LegacyProtocol::Tavix2);
    system->codecProxy()->setQualityFactor(90);
    system->codecProxy()->setQualityBoost(true);
    // The empty list is a valid request and must reach the router as zero displays instead of
    // being dropped. The list of two below must keep both entries although they are equal.
    system->displayProxy()->setDisplays({});
    LegacyProtocol::DisplayProperties one;
    one.width = 800;
    system->displayProxy()->setDisplays({one, one});
    system->displayProxy()->setDisplayProperties(LegacyProtocol::DisplaySize{1024, 768});
    // The oneway settings were sent before the last twoway call on the same connection.
    ASSERT_TRUE(m_routers->waitFor(20));
    const auto calls = m_routers->calls();
    for (const char* call :
         {"destroyVideoStream v1", "requestImageUpdate 1", "setExperienceMode 2", "setMinimumImageQuality 60",
          "setMinimumUpdateRate 25", "setDesiredBandwidth 5000", "setCodec 1", "setQualityFactor 90",
          "setQualityBoost 1", "setDisplays 0", "setDisplays 2", "setDisplayProperties 1024x768"}) {
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1) << call;
    }
}

// One exception that a display setter may throw and how it must look to the receiver.
struct RefusalCase {
    const char* name;
    std::function<void()> thrower;
    // Gets the call to run instead of an exception type, because EXPECT_THROW needs its type at
    // compile time and a table field can't hold one.
    std::function<void(const std::function<void()>&)> check;
};

// Found by GoogleTest through the argument's namespace. It makes a failing case print its name,
// where the default would be a dump of the object's bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

const RefusalCase kRefusals[] = {
    {"NotSupported", [] { throw LegacyProtocol::DisplayResolutionNotSupportedException("too big"); },
     [](const std::function<void()>& call) {
         EXPECT_THROW(call(), LegacyProtocol::DisplayResolutionNotSupportedException);
     }},
    {"NotAuthorized", [] { throw LegacyProtocol::DisplayResolutionNotAuthorizedException("policy"); },
     [](const std::function<void()>& call) {
         EXPECT_THROW(call(), LegacyProtocol::DisplayResolutionNotAuthorizedException);
     }},
    // Only the two refusals are the receiver's business; a plain display failure is a failed dispatch.
    {"PlainDisplayException", [] { throw LegacyProtocol::DisplayException("broken"); },
     [](const std::function<void()>& call) { EXPECT_THROW(call(), Ice::UnknownException); }},
};

class DisplayRefusalTest : public SenderSystemTest, public ::testing::WithParamInterface<RefusalCase> {};

// Runs both display setters against the same throwing router, since each of them has to translate
// the exception by itself.
TEST_P(DisplayRefusalTest, ReachesTheReceiverAsItsOwnKind)
{
    installSenderRouters(m_routers);
    m_routers->displaySetterThrows = GetParam().thrower;
    auto display = m_loop->receiverSystem->displayProxy();
    GetParam().check([&] { display->setDisplays({LegacyProtocol::DisplayProperties()}); });
    GetParam().check([&] { display->setDisplayProperties(LegacyProtocol::DisplaySize{1, 1}); });
    // Both failing calls were waited for, so no dispatch is reading the hook at this point.
    m_routers->displaySetterThrows = nullptr;
    // The earlier setDisplays carried one display and was logged as "setDisplays 1". An empty list
    // therefore gives a line that only this call can produce, and it shows that the service still
    // works after the refusals.
    display->setDisplays({});
    EXPECT_EQ(m_routers->count("setDisplays 0"), 1u);
}

// The case name becomes part of the test name, so it must be unique within its table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DisplayRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// With no router installed both calls fail, yet the value has to be in the log already. The
// service must therefore log before it looks for its router.
TEST_F(SenderSystemTest, QualityAndRateSettingsAreLoggedEvenWithoutARouter)
{
    // Has to exist before the calls, and at DEBUG level, because the expected lines are debug
    // lines.
    Utilities::Testing::LogCapture capture(Utilities::Log::DEBUG);
    EXPECT_NE(failureOf([&] { rawDisplay()->setMinimumImageQuality(42); }).find("Legacy Display Stream"),
              std::string::npos);
    EXPECT_NE(failureOf([&] { rawDisplay()->setMinimumUpdateRate(17); }).find("Legacy Display Stream"),
              std::string::npos);
    // The method name and the value, with nothing between them but " = ".
    EXPECT_EQ(capture.linesWith("SenderDisplayService::setMinimumImageQuality").size(), 1u);
    // The search includes the level, the separator and the line end, so 42 can't match a longer
    // number. Together with the check above it proves that the method wrote one line and that the
    // line has this form.
    EXPECT_EQ(capture.linesWith("DEBUG - SenderDisplayService::setMinimumImageQuality = 42\n").size(), 1u)
        << ::testing::PrintToString(capture.lines());
    EXPECT_EQ(capture.linesWith("SenderDisplayService::setMinimumUpdateRate").size(), 1u);
    EXPECT_EQ(capture.linesWith("DEBUG - SenderDisplayService::setMinimumUpdateRate = 17\n").size(), 1u);
}

// Requests a faulty or hostile receiver may send to the sender's services.
struct HostileReceiverCase {
    const char* name;
    const char* service;
    // Sent by name through ice_invoke, so it may be an operation that the generated proxies don't
    // offer.
    const char* operation;
    // Writes the parameters only. The test adds the encapsulation around them.
    std::function<void(Ice::OutputStream&)> params;
    // Text that must occur in the failure. The search is case-sensitive, so "MarshalException"
    // isn't satisfied by "UnmarshalOutOfBoundsException", and a case can't pass on a mere shortage
    // of bytes.
    const char* reason;
};

void PrintTo(const HostileReceiverCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

const HostileReceiverCase kHostileReceivers[] = {
    {"UnknownCodec", "CodecIntf", "setCodec", [](Ice::OutputStream& out) { out.write(static_cast<Ice::Byte>(9)); },
     "MarshalException"},
    {"UnknownExperienceMode", "SenderDisplay", "setExperienceMode",
     [](Ice::OutputStream& out) { out.write(static_cast<Ice::Byte>(3)); }, "MarshalException"},
    {"UnknownOrientation", "SenderDisplay", "setDisplays",
     [](Ice::OutputStream& out) {
         // A list with one element, followed by that element's fields written one by one, since a
         // generated proxy would only accept valid enum values.
         out.writeSize(1);
         for (int i = 0; i < 4; ++i) {
             out.write(static_cast<Ice::Int>(10));
         }
         out.write(static_cast<Ice::Byte>(7));
         out.write(static_cast<Ice::Byte>(0));
         out.write(static_cast<Ice::Int>(32));
         out.write(static_cast<Ice::Int>(60));
         out.write(true);
     },
     "MarshalException"},
    // Far more displays than the request's bytes could hold. (Counts near 2^31 divided by the element
    // size slip past Ice's own check, which multiplies in 32 bits; that fault is the library's.)
    {"HugeDisplayCount", "SenderDisplay", "setDisplays", [](Ice::OutputStream& out) { out.writeSize(1 << 20); },
     "UnmarshalOutOfBoundsException"},
    {"NullDisplayProperties", "SenderDisplay", "setDisplayProperties",
     [](Ice::OutputStream& out) {
         // A null class instance is well-formed on the wire, so the request decodes and the null
         // has to be caught afterwards. With the 1.0 encoding class instances go behind the other
         // parameters, and writePendingValues ends that section even when there is nothing to
         // append.
         out.write(Sender::IDisplayPropertiesPtr());
         out.writePendingValues();
     },
     "NullHandleException"},
    {"UnknownOperation", "LensIntf", "dropEverything", [](Ice::OutputStream&) {}, "OperationNotExistException"},
};

class HostileReceiverTest : public SenderSystemTest, public ::testing::WithParamInterface<HostileReceiverCase> {};

// Builds each request by hand and sends it past the typed proxies. Three things are checked: the
// error names its cause, no router saw the request, and the same services still answer.
TEST_P(HostileReceiverTest, GetsAClearErrorReachesNoRouterAndTheConnectionStaysUsable)
{
    installSenderRouters(m_routers);
    const HostileReceiverCase& hostile = GetParam();
    const Ice::ObjectPrx target = m_loop->senderService(hostile.service);
    const std::string failure = failureOf([&] {
        // The 1.0 encoding is fixed here because the table's bytes are written for it, enum values
        // as single bytes for example.
        Ice::OutputStream out(target->ice_getCommunicator(), Ice::Encoding_1_0);
        out.startEncapsulation();
        hostile.params(out);
        out.endEncapsulation();
        std::vector<Ice::Byte> params;
        out.finished(params);
        std::vector<Ice::Byte> result;
        // ice_invoke returns false for a user exception instead of throwing. Throwing here gives
        // failureOf the text "std: user exception", which matches no expected reason, so such a
        // reply fails the case.
        if (!target->ice_invoke(hostile.operation, Ice::Normal, params, result)) {
            throw std::runtime_error("user exception");
        }
    });
    EXPECT_NE(failure.find(hostile.reason), std::string::npos) << failure;
    // Must come before the two requests below, since getCodec reaches the router and adds a line
    // to this log.
    EXPECT_TRUE(m_routers->calls().empty());
    EXPECT_TRUE(m_loop->receiverSystem->displayProxy()->isImagePrefetchEnabled());
    EXPECT_EQ(m_loop->receiverSystem->codecProxy()->getCodec(), LegacyProtocol::JPEGLS1);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileReceiverTest, ::testing::ValuesIn(kHostileReceivers),
                         [](const auto& info) { return std::string(info.param.name); });

// One router slot of the sender half: how to install a router there and a request that needs it.
struct SlotCase {
    const char* name;
    // Installs a router and returns the one that was there before, or null if the slot was empty.
    std::function<SenderRouters*(ISenderSystem&, const std::shared_ptr<SenderRouters>&)> install;
    // Takes the common fixture type because RouterSlotTest is declared only further down. The
    // lambdas cast it back, which is valid because the one test that uses this table passes
    // itself.
    std::function<void(SenderSystemTest&)> request;
};

void PrintTo(const SlotCase& slot, std::ostream* out)
{
    *out << slot.name;
}

// Makes a previous router comparable with the test's own objects. An empty or expired pointer
// gives null. The lock ends with the return, so the result serves for comparing addresses and
// doesn't keep the router alive.
template <typename Router> SenderRouters* previousOf(const std::weak_ptr<Router>& previous)
{
    return dynamic_cast<SenderRouters*>(previous.lock().get());
}

// Opens the protected parts of the fixture that the table's lambdas need, since those are not
// members of any fixture.
class RouterSlotTest : public SenderSystemTest, public ::testing::WithParamInterface<SlotCase> {
public:
    Sender::ISenderDisplayIntfPrx display() const { return rawDisplay(); }
    std::shared_ptr<IReceiverSystem> receiverSystem() const { return m_loop->receiverSystem; }
    OrvCore::SenderSessionIceIntfPrx factory() const { return rawFactory(); }
};

const SlotCase kSlots[] = {
    {"DisplayVideo",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return previousOf(s.senderDisplay().installRouter(std::weak_ptr<ISenderDisplayVideoRouter>(r)));
     },
     [](SenderSystemTest& t) { static_cast<RouterSlotTest&>(t).display()->requestImageUpdate(true); }},
    {"DisplayProperties",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return previousOf(s.senderDisplay().installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter>(r)));
     },
     [](SenderSystemTest& t) {
         static_cast<RouterSlotTest&>(t).receiverSystem()->displayProxy()->getDisplayProperties();
     }},
    {"Codec",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return previousOf(s.codecControl().installRouter(std::weak_ptr<ICodecRouter>(r)));
     },
     [](SenderSystemTest& t) { static_cast<RouterSlotTest&>(t).receiverSystem()->codecProxy()->getQualityFactor(); }},
    {"Lens",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return previousOf(s.lensControl().installRouter(std::weak_ptr<ILensRouter>(r)));
     },
     [](SenderSystemTest& t) { static_cast<RouterSlotTest&>(t).receiverSystem()->lensProxy()->isLensEnabled(); }},
    {"StreamControl",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return previousOf(s.streamControl().installRouter(std::weak_ptr<IStreamControlRouter>(r)));
     },
     [](SenderSystemTest& t) {
         static_cast<RouterSlotTest&>(t).receiverSystem()->streamControlProxy()->getCapabilities();
     }},
    {"DeviceFactory",
     [](ISenderSystem& s, const std::shared_ptr<SenderRouters>& r) {
         return dynamic_cast<SenderRouters*>(s.deviceFactory().installRouter(r).get());
     },
     [](SenderSystemTest& t) {
         // Without a router the factory answers with a null proxy instead of an error. Throwing
         // here makes an empty slot look the same to the test as it does for the other services.
         if (!static_cast<RouterSlotTest&>(t).factory()->createPenDevice()) {
             throw Ice::FeatureNotSupportedException(__FILE__, __LINE__, "no router: null proxy");
         }
     }},
};

// Takes one slot through its whole life: empty, first router, temporary router, first again, gone.
// Each install must hand back its predecessor, which lets a caller put the earlier router back.
TEST_P(RouterSlotTest, InstallSwapRestoreAndRelease)
{
    const SlotCase& slot = GetParam();
    ISenderSystem& system = *m_loop->senderSystem;
    auto first = std::make_shared<SenderRouters>();
    auto temporary = std::make_shared<SenderRouters>();
    EXPECT_EQ(slot.install(system, first), nullptr);
    EXPECT_EQ(failureOf([&] { slot.request(*this); }), "");
    EXPECT_EQ(slot.install(system, temporary), first.get());
    EXPECT_EQ(failureOf([&] { slot.request(*this); }), "");
    EXPECT_EQ(slot.install(system, first), temporary.get());
    EXPECT_EQ(failureOf([&] { slot.request(*this); }), "");
    // Three requests were made, with first, temporary and first again installed. That gives two
    // lines and one line, and any other split means a request went to a router that wasn't
    // current.
    EXPECT_EQ(first->calls().size(), 2u);
    EXPECT_EQ(temporary->calls().size(), 1u);

    // The weakly held routers stop when their owner lets go; the device factory's router is owned
    // by the factory and goes only when uninstalled.
    first.reset();
    if (std::string(slot.name) == "DeviceFactory") {
        EXPECT_EQ(failureOf([&] { slot.request(*this); }), "");
        // A null shared pointer empties the factory's slot. The request that succeeded just before
        // shows that the factory's own reference had kept the router alive.
        slot.install(system, nullptr);
    }
    EXPECT_NE(failureOf([&] { slot.request(*this); }), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RouterSlotTest, ::testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the registrations made by construction and their removal by destruction, the latter with
// one service already taken away by someone else.
TEST_F(SenderSystemTest, RegistersItsFiveServicesAndTakesThemBackWhenDestroyed)
{
    const auto local = m_loop->senderNetwork->getRegisteredLocalServices();
    for (const char* name : {"SenderDisplay", "StreamControl", "CodecIntf", "LensIntf", "SenderDeviceFactory"}) {
        EXPECT_EQ(local.count(name), 1u) << name;
    }
    EXPECT_EQ(m_loop->senderNetwork->getLocalServiceIdent("SenderDisplay"),
              m_loop->senderSystem->senderDisplay().ident());
    EXPECT_EQ(m_loop->senderNetwork->getLocalServiceIdent("SenderDeviceFactory").name, rawFactory()->getSessionId());
    EXPECT_EQ(rawFactory()->getSessionName(), "SessionFactoryIce");

    // One service already gone: the other removals still happen.
    m_loop->senderNetwork->removeLocalService("CodecIntf");
    // Fetched before the system goes away, because the ping at the end needs a proxy to an object
    // that no longer exists.
    const Ice::ObjectPrx display = m_loop->senderService("SenderDisplay");
    m_loop->senderSystem.reset();
    EXPECT_TRUE(m_loop->senderNetwork->getRegisteredLocalServices().empty());
    // The adapter is still running and replies that it doesn't know the object, so the servant
    // itself was removed and not merely its entry in the network's list.
    EXPECT_THROW(display->ice_ping(), Ice::ObjectNotExistException);
}

// Covers a null connection, a connection without a network, and a network on which no receiver has
// registered. Each has its own message.
TEST_F(SenderSystemTest, RefusesBadConnectionsAndAReceiverNotYetRegistered)
{
    EXPECT_EQ(messageOf([] { LegacyProtocolFactory::createSenderSystem(nullptr); }),
              "SenderSystem::SenderSystem - Invalid connection object");
    LegacyProtocol::Testing::LoopbackConnection empty;
    EXPECT_EQ(messageOf([&] { LegacyProtocolFactory::createSenderSystem(&empty); }),
              "SenderSystem::SenderSystem - Only supports IceNetwork");

    LegacyProtocol::Testing::LoopbackConnection second;
    // A fresh network on the live adapter with an empty map of services, so it knows of no
    // receiver.
    second.net = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_loop->senderAdapter}},
                                              NetworkMode::ssl, 20000, std::map<std::string, Ice::ObjectPrx>());
    auto other = LegacyProtocolFactory::createSenderSystem(&second);
    EXPECT_EQ(messageOf([&] { other->receiverRegistered(); }),
              "SenderSystem::receiverRegistered - Receiver proxy not registered");
    EXPECT_FALSE(other->receiverProxy());
    // The same call now gives the other message, so receiverRegistered looks at the connection
    // each time and doesn't rely on the network it found at construction.
    second.net.reset();
    EXPECT_EQ(messageOf([&] { other->receiverRegistered(); }),
              "SenderSystem::receiverRegistered - Only supports IceNetwork");
}

// Makes the constructor fail halfway and checks that what it had registered by then is taken back.
TEST_F(SenderSystemTest, AFailedConstructionLeavesNothingRegistered)
{
    LegacyProtocol::Testing::LoopbackConnection broken;
    Ice::ObjectAdapterPtr dead = m_loop->senderCommunicator->createObjectAdapter("");
    // The live adapter is listed first and the dead one second. Registration succeeds on the first
    // and fails on the second, which leaves something to undo.
    auto network = std::make_shared<IceNetwork>(
        INetwork::AdapterList{{NetworkMode::ssl, m_loop->senderAdapter}, {NetworkMode::vessassl, dead}},
        NetworkMode::ssl, 20000, std::map<std::string, Ice::ObjectPrx>());
    broken.net = network;
    // Destroyed only after the network has been built with it, so that the failure occurs while
    // the services are being registered.
    dead->destroy();
    EXPECT_THROW(LegacyProtocolFactory::createSenderSystem(&broken), Ice::ObjectAdapterDeactivatedException);
    // The display service had reached the live adapter before the dead one refused it.
    EXPECT_TRUE(network->getRegisteredLocalServices().empty());
}

// Three threads keep reading the proxy while it is replaced 200 times. A reader may get the old or
// the new proxy but must not find the place empty in between.
TEST_F(SenderSystemTest, ReceiverRegisteredAgainReplacesTheProxyWhileOthersReadIt)
{
    std::atomic<bool> stop{false};
    std::atomic<int> empty{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                if (!m_loop->senderSystem->receiverProxy()) {
                    ++empty;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        m_loop->senderSystem->receiverRegistered();
    }
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(empty, 0);
    // m_receiver still holds the proxy from SetUp, so its address can't have been used again and a
    // different pointer really means a different object.
    EXPECT_NE(m_loop->senderSystem->receiverProxy(), m_receiver);
    EXPECT_EQ(failureOf([&] { m_loop->senderSystem->receiverProxy()->isConnectionCompleteSupported(); }), "");
}

} // namespace

namespace {

// Four threads send 60 requests each while the router changes between two objects and none. Each
// request has to end in exactly one of three ways: answered by first, answered by second, or
// refused for want of a router.
TEST_F(SenderSystemTest, RouterSwapsWhileRequestsRunLoseNoRequest)
{
    auto first = std::make_shared<SenderRouters>();
    auto second = std::make_shared<SenderRouters>();
    ICodecService& codec = m_loop->senderSystem->codecControl();
    const auto proxy = OrvCodec::ICodecIntfPrx::uncheckedCast(m_loop->senderService("CodecIntf"));
    const int lanes = 4;
    const int callsPerLane = 60;
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::atomic<int> running{lanes};
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane) {
        // Own connections, so the sender's pool dispatches the lanes side by side.
        const auto laneProxy = proxy->ice_connectionId("lane-" + std::to_string(lane));
        // The proxy is captured by value because it is a local of the loop body and the thread
        // outlives that iteration. The counters and the original proxy are captured by reference
        // and stay valid until the joins below.
        threads.emplace_back([&, laneProxy] {
            for (int i = 0; i < callsPerLane; ++i) {
                const std::string failure = failureOf([&] { laneProxy->getQualityFactor(); });
                // A refusal that names the codec service is a proper outcome while the slot is
                // empty. Any other error goes to the second counter, which has to remain zero.
                if (failure.find("Legacy Codec Service") != std::string::npos) {
                    ++refused;
                } else if (!failure.empty()) {
                    ++other;
                }
            }
            // Comes after the lane's last request, so the swapping goes on for as long as any lane
            // is still sending.
            --running;
        });
    }
    while (running > 0) {
        codec.installRouter(std::weak_ptr<ICodecRouter>(first));
        codec.installRouter(std::weak_ptr<ICodecRouter>(second));
        // Leaves the slot empty for a moment, which is where the refused requests come from.
        codec.installRouter(std::weak_ptr<ICodecRouter>());
        std::this_thread::yield();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(other, 0);
    // The three outcomes have to add up to 4 * 60 = 240. A smaller sum means a request was
    // reported as answered without reaching a router, a larger one that a request was delivered
    // twice.
    EXPECT_EQ(first->count("getQualityFactor") + second->count("getQualityFactor") + refused,
              static_cast<std::size_t>(lanes * callsPerLane));
}

// The receiver's view of a sender whose main object answers but whose display, codec, lens and
// stream-control objects sit behind a peer that never answers.
class HangingServicesProxy : public NullSenderProxy {
public:
    HangingServicesProxy(Sender::ISenderIntfPrx main, Ice::ObjectPrx hanging) : m_main(main), m_hanging(hanging) {}
    // Goes to the real sender, so registration completes and only the four services below hang.
    void registerReceiver(const Ice::Identity& identity) override { m_main->registerReceiver(identity); }
    Ice::ObjectPrx getSenderDisplay() override { return m_hanging; }
    Ice::ObjectPrx getStreamControl() override { return m_hanging; }
    Ice::ObjectPrx getLens() override { return m_hanging; }
    Ice::ObjectPrx getCodecIntf() override { return m_hanging; }

private:
    Sender::ISenderIntfPrx m_main;
    Ice::ObjectPrx m_hanging;
};

// Runs action on a thread of its own; false when it has not finished within the bound (the thread
// is then left behind, so the run stays bounded).
bool finishesWithinBound(std::function<void()> action)
{
    // Shared by both threads through a shared pointer. A worker that is left behind still writes
    // to it after the function has returned, which a local on the stack would not survive.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    // State and action are captured by value for the same reason, and the action itself must own
    // whatever it touches. It must not throw either, because an exception that leaves a thread
    // ends the process.
    std::thread worker([state, action] {
        action();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate covers both a worker that finished before the wait began and a spurious
        // wakeup.
        done = state->changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return state->done; });
    }
    if (done) {
        // One of these two has to happen, since destroying a thread object that is still joinable
        // terminates the program. Joining doesn't block for long here, as done is the last thing
        // the worker sets.
        worker.join();
    } else {
        worker.detach();
    }
    return done;
}

// Destroys first a receiver system and then the sender system while each has business with a peer
// that accepts traffic but never answers. A destructor that waited for that peer would exceed the
// bound.
TEST_F(SenderSystemTest, TeardownOfBothHalvesDoesNotWaitForAPeerThatHangs)
{
    LegacyProtocol::Testing::SilentListener peer;
    const auto hanging = m_loop->receiverCommunicator->stringToProxy("hanging:" + peer.endpoint());
    LegacyProtocol::Testing::LoopbackConnection connection;
    connection.net = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_loop->receiverAdapter}},
                                                  NetworkMode::ssl, 20000, std::map<std::string, Ice::ObjectPrx>());
    auto receiverSystem = LegacyProtocolFactory::createReceiverSystem(&connection);
    const auto main = Sender::ISenderIntfPrx::uncheckedCast(m_loop->senderService("SenderImpl"));
    receiverSystem->initializeRemoteProxies(std::make_shared<HangingServicesProxy>(main, hanging));
    // A connection attempt to the sender's services is under way and never completes.
    receiverSystem->displayProxy()->underlyingProxy()->begin_ice_getConnection();
    // The extra layer of shared pointer gives the worker something it can copy and own. Moving the
    // system into it leaves no reference in the test, so the reset inside the worker is where the
    // destructor is expected to run.
    auto held = std::make_shared<std::shared_ptr<IReceiverSystem>>(std::move(receiverSystem));
    EXPECT_TRUE(finishesWithinBound([held] { held->reset(); }));

    // The sender half's own teardown, paired with a receiver session that hangs.
    const auto session = OrvCore::SessionIceIntfPrx::uncheckedCast(
        m_loop->senderCommunicator->stringToProxy("session:" + peer.endpoint()));
    OrvCore::SenderSessionIceIntfPrx::uncheckedCast(m_loop->senderService("SenderDeviceFactory"))
        ->connectRemoteSessionAsProxy(session);
    // Takes the system out of the loopback, whose pointer is null from here on, so that the
    // teardown happens in the timed worker and not in the fixture.
    auto sender = std::make_shared<std::shared_ptr<ISenderSystem>>(std::move(m_loop->senderSystem));
    EXPECT_TRUE(finishesWithinBound([sender] { sender->reset(); }));
}

} // namespace

namespace {

struct CloseCase {
    const char* name;
    // Passed straight to closeConnection. The two modes are told apart by the next field, which is
    // its opposite in both cases: a forced close is reported as not graceful.
    bool force;
    bool graceful; // what the next call on the closed connection reports
};

void PrintTo(const CloseCase& close, std::ostream* out)
{
    *out << close.name;
}

class CloseConnectionTest : public SenderSystemTest, public ::testing::WithParamInterface<CloseCase> {};

// Closes the connection and reads from the next call's exception how it was closed.
TEST_P(CloseConnectionTest, ClosesTheReceiversConnectionInTheAskedMode)
{
    const CloseCase& close = GetParam();
    // A first call with a reply makes sure the connection is established, so that connection()
    // below has one to return.
    m_receiver->isConnectionCompleteSupported();
    const Ice::ConnectionPtr connection = m_receiver->connection();
    ASSERT_TRUE(connection);
    m_receiver->closeConnection(close.force);
    try {
        m_receiver->isConnectionCompleteSupported();
        // Reached only if the call succeeds. An exception of another type isn't caught here, and
        // GoogleTest reports it as a failure.
        FAIL() << "the connection still carries calls";
    } catch (const Ice::ConnectionManuallyClosedException& error) {
        EXPECT_EQ(error.graceful, close.graceful);
    }
}

const CloseCase kCloses[] = {{"Forceful", true, false}, {"Graceful", false, true}};

INSTANTIATE_TEST_SUITE_P(Table, CloseConnectionTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
