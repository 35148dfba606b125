// The loopback clipboard proxy endpoint and its servant, with a client on a communicator of its
// own over TCP on 127.0.0.1 (standing in for the other process): the per-run secret and its file,
// a proven client exchanging the clipboard with a sender through the hub, unproven clients and
// callers refused, chunking, the enabled switch, and a set-up that cannot keep its secret safe.
#include "receiver/clipboard/ClipboardProxy.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/testing/RecordingClipboard.h"
#include "utilities/CMutex/CSignal.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <Ice/Ice.h>
#include <IceUtil/UUID.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

using OrvClipboard::ClipboardData;
using OrvClipboard::ClipboardManager;
using OrvClipboard::ClipboardManagerPtr;
using OrvClipboard::ClipboardProxy;
using OrvClipboard::ClipboardProxySecret;
using OrvClipboard::Testing::RecordingClipboard;
using Utilities::Testing::LogCapture;
using Types = std::vector<std::string>;

// The client process's object: records what the endpoint sends it.
class RecordingClient : public OrvClipboard::ClipboardProxyIceIntf {
public:
    void update(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current&) override
    {
        record([&] { m_updates.push_back(types); });
    }
    void setData(const ClipboardData& data, const Ice::Current&) override
    {
        record([&] { m_chunks.push_back(data); });
    }
    void render(const std::string& type, const Ice::Current&) override
    {
        record([&] { m_renders.push_back(type); });
    }
    void setFilter(const std::string& filter, const Ice::Current&) override
    {
        record([&] { m_filters.push_back(filter); });
    }
    void registerClient(const Ice::Identity&, const Ice::Current&) override {}

    template <typename Count> bool waitFor(Count count, std::size_t wanted)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return count() >= wanted; });
    }
    template <typename T> T read(const T& member)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return member;
    }

    std::vector<Types> m_updates;
    std::vector<ClipboardData> m_chunks;
    std::vector<std::string> m_renders;
    std::vector<std::string> m_filters;

private:
    template <typename F> void record(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        f();
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
typedef IceUtil::Handle<RecordingClient> RecordingClientPtr;

// A client on its own communicator: it reaches the endpoint by its proxy text and serves its
// object over the same connection.
struct Client {
    explicit Client(const std::string& proxyText)
    {
        communicator = Ice::initialize();
        adapter = communicator->createObjectAdapter("");
        servant = new RecordingClient();
        identity.name = "client-" + IceUtil::generateUUID();
        adapter->add(servant, identity);
        adapter->activate();
        endpoint = OrvClipboard::ClipboardProxyIceIntfPrx::uncheckedCast(communicator->stringToProxy(proxyText));
        endpoint->ice_getConnection()->setAdapter(adapter);
    }
    ~Client() { communicator->destroy(); }

    void registerWith(const Ice::Context& context) { endpoint->registerClient(identity, context); }

    Ice::CommunicatorPtr communicator;
    Ice::ObjectAdapterPtr adapter;
    RecordingClientPtr servant;
    Ice::Identity identity;
    OrvClipboard::ClipboardProxyIceIntfPrx endpoint;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A hub whose local endpoint is the proxy endpoint, with one recording sender; the secret's
// folder is made afresh.
class ClipboardProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/telvane-proxy-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        m_manager = new ClipboardManager();
        m_proxy = ClipboardProxy::create(m_folder + "/secrets");
        ASSERT_TRUE(m_proxy->proxyServant());
        OrvClipboard::connectToManager(m_manager.get(), *m_proxy, false);
        m_manager->initLocalClipboardFactory([this](ClipboardManager*, bool) { return m_proxy; });
        m_manager->initLocalClipboard();
        m_sender = std::make_shared<RecordingClipboard>("sender A");
        OrvClipboard::connectToManager(m_manager.get(), *m_sender, true);
        m_manager->registerEndpoint(m_sender);
    }
    void TearDown() override
    {
        m_sender->stop();
        m_proxy->stop();
        m_manager = nullptr;
        m_proxy.reset();
        std::filesystem::remove_all(m_folder);
    }

    Ice::Context proof() const
    {
        return Ice::Context{{ClipboardProxySecret::kContextKey, readFile(m_proxy->proxyServant()->secretPath())}};
    }

    std::string m_folder;
    ClipboardManagerPtr m_manager;
    std::shared_ptr<ClipboardProxy> m_proxy;
    std::shared_ptr<RecordingClipboard> m_sender;
};

TEST_F(ClipboardProxyTest, ListensOnLoopbackAndKeepsItsSecretToThisUser)
{
    const std::string text = m_proxy->getProxyString();
    EXPECT_NE(text.find("-h 127.0.0.1 -p "), std::string::npos) << text;
    EXPECT_EQ(text.find("-p 0 "), std::string::npos) << "a port chosen by the system: " << text;
    EXPECT_EQ(m_proxy->getId(), "Clipboard Proxy");
    EXPECT_EQ(m_proxy->proxyServant()->getProxyString(), text);

    const std::string path = m_proxy->proxyServant()->secretPath();
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat((m_folder + "/secrets").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const std::string secret = readFile(path);
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);

    // Another run has another secret; the file goes with its endpoint.
    std::shared_ptr<ClipboardProxy> other = ClipboardProxy::create(m_folder + "/secrets");
    const std::string otherPath = other->proxyServant()->secretPath();
    EXPECT_NE(readFile(otherPath), secret);
    other.reset();
    EXPECT_FALSE(std::filesystem::exists(otherPath));
}

TEST_F(ClipboardProxyTest, AProvenClientGetsTheClipboardAndSpeaksForTheDesktop)
{
    Client client(m_proxy->getProxyString());
    client.registerWith(proof());

    // A sender's copy reaches the client; the client asks for it and gets it in chunks.
    m_sender->setContent(std::vector<unsigned char>(0x40001, 'x'));
    m_sender->announce({"13", "1"});
    ASSERT_TRUE(client.servant->waitFor([&] { return client.servant->m_updates.size(); }, 1));
    EXPECT_EQ(client.servant->read(client.servant->m_updates).front(), (Types{"13", "1"}));
    client.endpoint->render("13");
    ASSERT_TRUE(client.servant->waitFor([&] { return client.servant->m_chunks.size(); }, 2));
    const std::vector<ClipboardData> chunks = client.servant->read(client.servant->m_chunks);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size, 0x40000);
    EXPECT_EQ(chunks[0].data.size(), 0x40000u);
    EXPECT_EQ(chunks[0].sizeRemaining, 1);
    EXPECT_EQ(chunks[1].size, 1);
    EXPECT_EQ(chunks[1].sizeRemaining, 0);
    EXPECT_EQ(m_sender->renders(), (Types{"13"}));

    // The client's own copy reaches the sender.
    client.endpoint->update({"1"});
    ASSERT_TRUE(m_sender->waitForUpdates(1));
    EXPECT_EQ(m_sender->updates().back(), (Types{"1"}));
}

TEST_F(ClipboardProxyTest, ABufferOfOneChunkGoesInOneCallAndADisabledEndpointSendsOnlyFilters)
{
    Client client(m_proxy->getProxyString());
    client.registerWith(proof());
    m_proxy->setData(ClipboardData{0x40000, OrvClipboard::ClipboardByteSeq(0x40000, 'y'), 0});
    ASSERT_TRUE(client.servant->waitFor([&] { return client.servant->m_chunks.size(); }, 1));

    m_proxy->setClipboardEnabled(false);
    m_proxy->update({"13"});
    m_proxy->render("13");
    m_proxy->setData(ClipboardData{1, OrvClipboard::ClipboardByteSeq(1, 'z'), 0});
    m_proxy->setFilter("|13|");
    // One-way calls on one connection, dispatched by one thread: the filter comes after anything
    // sent before it.
    ASSERT_TRUE(client.servant->waitFor([&] { return client.servant->m_filters.size(); }, 1));
    EXPECT_EQ(client.servant->read(client.servant->m_chunks).size(), 1u);
    EXPECT_TRUE(client.servant->read(client.servant->m_updates).empty());
    EXPECT_TRUE(client.servant->read(client.servant->m_renders).empty());
}

TEST_F(ClipboardProxyTest, ALaterRegistrationReplacesTheClient)
{
    Client first(m_proxy->getProxyString());
    first.registerWith(proof());
    Client second(m_proxy->getProxyString());
    second.registerWith(proof());
    m_proxy->update({"13"});
    ASSERT_TRUE(second.servant->waitFor([&] { return second.servant->m_updates.size(); }, 1));
    EXPECT_TRUE(first.servant->read(first.servant->m_updates).empty());
    // The replaced client no longer speaks for the desktop.
    LogCapture log(Utilities::Log::ERROR);
    first.endpoint->update({"1"});
    EXPECT_TRUE(log.anyLineHolds("ClipboardProxyIceImpl::update - refused: the caller is not the registered client"));
}

struct ProofRow {
    const char* name;
    // The context offered, made from the true secret.
    std::function<Ice::Context(const std::string&)> offer;
};

class UnprovenClientTest : public ClipboardProxyTest, public ::testing::WithParamInterface<ProofRow> {};

TEST_P(UnprovenClientTest, IsRefusedAndCannotSpeakForTheDesktop)
{
    const std::string secret = readFile(m_proxy->proxyServant()->secretPath());
    Client client(m_proxy->getProxyString());
    LogCapture log(Utilities::Log::DEBUG);
    client.registerWith(GetParam().offer(secret));
    EXPECT_TRUE(log.anyLineHolds("ClipboardProxyIce::doRegisterClient - refused: the client did not prove it runs "
                                 "as this user"));
    // No client is registered: a render request has nobody to go to.
    m_proxy->render("13");
    EXPECT_TRUE(log.anyLineHolds("ClipboardProxyIce::render - Exception: "));
    // Its calls reach no endpoint (two-way: refused before they return).
    client.endpoint->update({"1"});
    client.endpoint->render("1");
    EXPECT_EQ(log.linesWith("refused: the caller is not the registered client").size(), 2u);
    EXPECT_TRUE(m_sender->updates().empty());
    EXPECT_TRUE(m_sender->renders().empty());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << "the secret is never logged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offers, UnprovenClientTest,
    ::testing::Values(ProofRow{"noContext", [](const std::string&) { return Ice::Context(); }},
                      ProofRow{"emptySecret",
                               [](const std::string&) {
                                   return Ice::Context{{ClipboardProxySecret::kContextKey, ""}};
                               }},
                      ProofRow{"oneDigitWrong",
                               [](const std::string& s) {
                                   std::string wrong = s;
                                   wrong.back() = wrong.back() == '0' ? '1' : '0';
                                   return Ice::Context{{ClipboardProxySecret::kContextKey, wrong}};
                               }},
                      ProofRow{"prefixOnly",
                               [](const std::string& s) {
                                   return Ice::Context{{ClipboardProxySecret::kContextKey, s.substr(0, 32)}};
                               }},
                      ProofRow{"otherKey",
                               [](const std::string& s) {
                                   return Ice::Context{{"secret", s}};
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardProxySetUpTest, AFolderOpenToOthersLeavesNoServant)
{
    char folder[] = "/tmp/telvane-proxy-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ASSERT_EQ(::chmod(folder, 0755), 0);
    LogCapture log(Utilities::Log::ERROR);
    {
        const std::shared_ptr<ClipboardProxy> proxy = ClipboardProxy::create(folder);
        EXPECT_FALSE(proxy->proxyServant());
        EXPECT_THROW(proxy->getProxyString(), IceUtil::NullHandleException);
        EXPECT_TRUE(log.anyLineHolds("ClipboardProxy::initIce clipboard proxy: the folder"));
        EXPECT_TRUE(log.anyLineHolds("is open to other users"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST(ClipboardProxyKindTest, TheProxyKindBuildsTheLoopbackEndpointAndTheQtKindDoesNot)
{
    ClipboardManagerPtr proxyHub = new ClipboardManager();
    proxyHub->addLocalClipboard(OrvClipboard::CpbProxy);
    ASSERT_TRUE(proxyHub->localClipboard());
    EXPECT_EQ(proxyHub->localClipboard()->getId(), "Clipboard Proxy");
    EXPECT_TRUE(proxyHub->localClipboard()->isClipboardEnabled()) << "enabled whatever the events flag";
    proxyHub->localClipboard()->stop();

    ClipboardManagerPtr qtHub = new ClipboardManager();
    qtHub->addLocalClipboard(OrvClipboard::CpbQt);
    ASSERT_TRUE(qtHub->localClipboard());
    EXPECT_NE(qtHub->localClipboard()->getId(), "Clipboard Proxy");
    qtHub->localClipboard()->stop();
}

} // namespace

namespace {

// A slot that fails as a busy desktop side might.
struct ThrowingSlot {
    void onData(const ClipboardData&) { throw Ice::TimeoutException(__FILE__, __LINE__); }
    OrvUtils::CSlot<ThrowingSlot, const ClipboardData&> slot{this, &ThrowingSlot::onData};
};

TEST(ClipboardProxyIceTest, ErrorsAreLoggedAndSwallowedWithOrWithoutAClient)
{
    char folder[] = "/tmp/telvane-proxy-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const Ice::CommunicatorPtr communicator = Ice::initialize();
    const Ice::ObjectAdapterPtr adapter =
        communicator->createObjectAdapterWithEndpoints(IceUtil::generateUUID(), "tcp -h 127.0.0.1 -p 0");
    const OrvClipboard::ClipboardProxyIcePtr endpoint =
        new OrvClipboard::ClipboardProxyIce(communicator, adapter, folder);
    const std::string text = endpoint->getProxyString();
    {
        LogCapture log(Utilities::Log::DEBUG);
        endpoint->update({"13"});
        EXPECT_TRUE(log.lines().empty()) << "no client, nobody to tell";
        endpoint->render("13");
        endpoint->setData(ClipboardData{1, OrvClipboard::ClipboardByteSeq(1, 'a'), 0});
        endpoint->setFilter("|1|");
        EXPECT_EQ(log.linesWith("ClipboardProxyIce::render - Exception: ").size(), 1u);
        EXPECT_EQ(log.linesWith("ClipboardProxyIce::setClipboardData - Exception: ").size(), 1u);
        const auto filterLines = log.linesWith("ClipboardProxyIce::setClipboardFormatFilterString - Exception: ");
        ASSERT_EQ(filterLines.size(), 1u);
        EXPECT_NE(filterLines.front().find("DEBUG"), std::string::npos) << filterLines.front();
    }

    // The client's call succeeds though the slot fails.
    ThrowingSlot failing;
    endpoint->signalSetData.connect(failing.slot);
    Client client(text);
    client.registerWith(Ice::Context{{ClipboardProxySecret::kContextKey, readFile(endpoint->secretPath())}});
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_NO_THROW(client.endpoint->setData(ClipboardData{1, OrvClipboard::ClipboardByteSeq(1, 'b'), 0}));
    EXPECT_EQ(log.linesWith("ClipboardProxyIce::doSetData - Exception: ").size(), 1u);
    EXPECT_EQ(endpoint->getProxyString(), text);

    endpoint->removeServant();
    communicator->destroy();
    std::filesystem::remove_all(folder);
}

} // namespace
