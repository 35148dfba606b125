// Every session and sender interface served by a real servant on 127.0.0.1 and called from a
// second communicator: type ids, operation modes as the dispatcher checks them, missing
// operations, and user exceptions the operations do not declare.

#include "core/LegacyProtocol/testing/RecordingServants.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LegacyProtocol::Testing;
using Bytes = std::vector<Ice::Byte>;

Ice::CommunicatorPtr makeCommunicator()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("Ice.Default.Timeout", "20000");
    return Ice::initialize(init);
}

// One server and one client communicator for the whole suite; each case adds its own servant.
class DispatchEnvironment {
public:
    DispatchEnvironment() : m_server(makeCommunicator()), m_client(makeCommunicator())
    {
        m_adapter = m_server->createObjectAdapterWithEndpoints("Dispatch", "tcp -h 127.0.0.1 -p 0");
        m_adapter->activate();
    }
    ~DispatchEnvironment()
    {
        m_client->destroy();
        m_server->destroy();
    }

    // The servant as the client communicator sees it, over the loopback connection.
    Ice::ObjectPrx serve(const Ice::ObjectPtr& servant)
    {
        const Ice::ObjectPrx local = m_adapter->addWithUUID(servant);
        return m_client->stringToProxy(m_server->proxyToString(local));
    }

    const Ice::CommunicatorPtr& client() const { return m_client; }

private:
    Ice::CommunicatorPtr m_server;
    Ice::CommunicatorPtr m_client;
    Ice::ObjectAdapterPtr m_adapter;
};

// Made on first use and destroyed after the last test, before static destruction, where Ice
// must no longer be running.
std::unique_ptr<DispatchEnvironment> g_environment;

class DispatchEnvironmentCleanup : public ::testing::Environment {
public:
    void TearDown() override { g_environment.reset(); }
};

const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new DispatchEnvironmentCleanup());

DispatchEnvironment& environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<DispatchEnvironment>();
    }
    return *g_environment;
}

struct ModeCase {
    std::string operation;
    Ice::OperationMode declared;
    std::function<void(Ice::OutputStream&)> params;
};

struct InterfaceCase {
    const char* name;
    std::function<std::pair<Ice::ObjectPtr, Recorder*>()> makeServant;
    std::vector<std::string> typeIds;
    std::vector<std::string> notTypeIds;
    std::vector<ModeCase> modes;
    std::string missingOperation;
    // A twoway operation with a result, its servant made to throw a user exception of another
    // interface, and the call through the typed proxy.
    std::string failingOperation;
    std::function<void()> thrower;
    std::string thrownTypeId;
    std::function<void(const Ice::ObjectPrx&)> call;
};

// Cases print as their name in test listings.
void PrintTo(const InterfaceCase& value, std::ostream* out)
{
    *out << value.name;
}

template <typename Servant> std::function<std::pair<Ice::ObjectPtr, Recorder*>()> make()
{
    return [] {
        Servant* servant = new Servant();
        return std::make_pair(Ice::ObjectPtr(servant), static_cast<Recorder*>(servant));
    };
}

void noParams(Ice::OutputStream&) {}

Bytes encapsulate(const std::function<void(Ice::OutputStream&)>& params)
{
    Ice::OutputStream out(environment().client(), Ice::Encoding_1_0);
    out.startEncapsulation();
    params(out);
    out.endEncapsulation();
    Bytes bytes;
    out.finished(bytes);
    return bytes;
}

Ice::OperationMode otherMode(Ice::OperationMode mode)
{
    return mode == Ice::Normal ? Ice::Idempotent : Ice::Normal;
}

class InterfaceDispatchTest : public ::testing::TestWithParam<InterfaceCase> {
protected:
    void SetUp() override
    {
        auto made = GetParam().makeServant();
        m_servant = made.first;
        m_recorder = made.second;
        m_proxy = environment().serve(m_servant);
    }

    Ice::ObjectPtr m_servant;
    Recorder* m_recorder = nullptr;
    Ice::ObjectPrx m_proxy;
};

TEST_P(InterfaceDispatchTest, AnswersItsTypeIds)
{
    Ice::StringSeq expected = GetParam().typeIds;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m_proxy->ice_ids(), expected);
    for (const auto& id : GetParam().typeIds) {
        EXPECT_TRUE(m_proxy->ice_isA(id)) << id;
    }
    for (const auto& id : GetParam().notTypeIds) {
        EXPECT_FALSE(m_proxy->ice_isA(id)) << id;
    }
}

TEST_P(InterfaceDispatchTest, AcceptsTheDeclaredModeOnlyAndRejectsTheOther)
{
    for (const auto& mode : GetParam().modes) {
        const Bytes params = encapsulate(mode.params);
        Bytes results;
        EXPECT_TRUE(m_proxy->ice_invoke(mode.operation, mode.declared, params, results)) << mode.operation;
        try {
            m_proxy->ice_invoke(mode.operation, otherMode(mode.declared), params, results);
            ADD_FAILURE() << mode.operation << " accepted with the wrong mode";
        } catch (const Ice::UnknownLocalException& error) {
            EXPECT_NE(error.unknown.find("unexpected operation mode"), std::string::npos) << error.unknown;
        }
    }
    // The rejected requests never reached the servant.
    EXPECT_EQ(m_recorder->calls().size(), GetParam().modes.size());
}

TEST_P(InterfaceDispatchTest, AnOperationItLacksDoesNotExist)
{
    Bytes results;
    EXPECT_THROW(m_proxy->ice_invoke(GetParam().missingOperation, Ice::Normal, encapsulate(noParams), results),
                 Ice::OperationNotExistException);
}

TEST_P(InterfaceDispatchTest, UndeclaredUserExceptionArrivesAsUnknownUserException)
{
    m_recorder->failWith(GetParam().failingOperation, GetParam().thrower);
    try {
        GetParam().call(m_proxy);
        FAIL() << "no exception";
    } catch (const Ice::UnknownUserException& error) {
        EXPECT_EQ(error.unknown, GetParam().thrownTypeId);
    }
}

TEST_P(InterfaceDispatchTest, OperationWithResultIsRefusedOnOnewayBeforeSending)
{
    EXPECT_THROW(GetParam().call(m_proxy->ice_oneway()), Ice::TwowayOnlyException);
    EXPECT_TRUE(m_recorder->calls().empty());
}

template <typename Exception> std::function<void()> throws()
{
    return [] { throw Exception(); };
}

void writeString(Ice::OutputStream& out)
{
    out.write(std::string("id"));
}

const char* const kObject = "::Ice::Object";
const char* const kSession = "::OrvCore::SessionIceIntf";
const char* const kDeviceFactory = "::OrvCore::DeviceFactoryIceIntf";
const char* const kDeviceSession = "::OrvCore::DeviceSessionIceIntf";
const char* const kReceiverSession = "::OrvCore::ReceiverSessionIceIntf";
const char* const kSenderSession = "::OrvCore::SenderSessionIceIntf";

INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceDispatchTest,
    ::testing::Values(
        InterfaceCase{"session",
                      make<RecordingSessionServant>(),
                      {kObject, kSession},
                      {kDeviceFactory},
                      {{"getSessionName", Ice::Idempotent, noParams},
                       {"enable", Ice::Normal, noParams},
                       {"connectRemoteSession", Ice::Normal,
                        [](Ice::OutputStream& out) {
                            out.write(Ice::Identity{"peer", ""});
                        }},
                       {"connectRemoteSessionAsProxy", Ice::Normal,
                        [](Ice::OutputStream& out) { out.write(OrvCore::SessionIceIntfPrx()); }}},
                      "removeDeviceSession",
                      "getSessionId",
                      throws<OrvCore::SessionConnectException>(),
                      "::OrvCore::SessionConnectException",
                      [](const Ice::ObjectPrx& p) { OrvCore::SessionIceIntfPrx::uncheckedCast(p)->getSessionId(); }},
        InterfaceCase{"deviceFactory",
                      make<RecordingDeviceFactoryServant>(),
                      {kObject, kDeviceFactory, kSession},
                      {kDeviceSession},
                      {{"removeDeviceSession", Ice::Normal, writeString}, {"isEnabled", Ice::Idempotent, noParams}},
                      "createKeybdMouseDevice",
                      "isEnabled",
                      throws<Sender::DisplayException>(),
                      "::Sender::DisplayException",
                      [](const Ice::ObjectPrx& p) { OrvCore::DeviceFactoryIceIntfPrx::uncheckedCast(p)->isEnabled(); }},
        InterfaceCase{
            "deviceSession",
            make<RecordingDeviceSession>(),
            {kObject, kDeviceSession, kSession},
            {kDeviceFactory},
            {{"disable", Ice::Normal, noParams}, {"disconnectRemoteSession", Ice::Normal, noParams}},
            "handleKeyEvent",
            "getSessionName",
            throws<OrvCore::SessionAuthorizeException>(),
            "::OrvCore::SessionAuthorizeException",
            [](const Ice::ObjectPrx& p) { OrvCore::DeviceSessionIceIntfPrx::uncheckedCast(p)->getSessionName(); }},
        InterfaceCase{
            "receiverSession",
            make<RecordingReceiverSession>(),
            {kObject, kDeviceFactory, kReceiverSession, kSession},
            {kSenderSession},
            {{"removeDeviceSession", Ice::Normal, writeString}, {"getSessionId", Ice::Idempotent, noParams}},
            "createKeybdMouseDevice",
            "getSessionId",
            throws<OrvCore::SessionConnectException>(),
            "::OrvCore::SessionConnectException",
            [](const Ice::ObjectPrx& p) { OrvCore::ReceiverSessionIceIntfPrx::uncheckedCast(p)->getSessionId(); }},
        InterfaceCase{"senderSession",
                      make<RecordingSenderSession>(),
                      {kObject, kDeviceFactory, kSenderSession, kSession},
                      {kReceiverSession},
                      {{"createPenDevice", Ice::Normal, noParams},
                       {"createSmartcardBusTransport", Ice::Normal, noParams},
                       {"getSessionId", Ice::Idempotent, noParams}},
                      "lensEnableEvent",
                      "createKeybdMouseDevice",
                      throws<Sender::DisplayResolutionNotAuthorizedException>(),
                      "::Sender::DisplayResolutionNotAuthorizedException",
                      [](const Ice::ObjectPrx& p) {
                          OrvCore::SenderSessionIceIntfPrx::uncheckedCast(p)->createKeybdMouseDevice();
                      }},
        InterfaceCase{"codec",
                      make<RecordingCodec>(),
                      {kObject, "::OrvCodec::ICodecIntf"},
                      {kSession},
                      {{"getCodec", Ice::Normal, noParams},
                       {"setCodec", Ice::Normal, [](Ice::OutputStream& out) { out.write(OrvCodec::Tavix3); }},
                       {"getSupportedCodecs", Ice::Normal, noParams}},
                      "getSessionId",
                      "getQualityFactor",
                      throws<OrvCore::SessionException>(),
                      "::OrvCore::SessionException",
                      [](const Ice::ObjectPrx& p) { OrvCodec::ICodecIntfPrx::uncheckedCast(p)->getQualityFactor(); }},
        InterfaceCase{"lens",
                      make<RecordingLens>(),
                      {kObject, "::Sender::IIceSenderLens"},
                      {"::Sender::ISenderIntf"},
                      {{"isLensEnabled", Ice::Normal, noParams}, {"getLensViewport", Ice::Normal, noParams}},
                      "lensEnableEvent",
                      "isLensEnabled",
                      throws<Sender::DisplayException>(),
                      "::Sender::DisplayException",
                      [](const Ice::ObjectPrx& p) { Sender::IIceSenderLensPrx::uncheckedCast(p)->isLensEnabled(); }},
        InterfaceCase{
            "receiver",
            make<RecordingReceiver>(),
            {kObject, "::Receiver::IReceiverIntf"},
            {kSession},
            {{"sync", Ice::Normal, noParams},
             {"getVordaReceiverVersion", Ice::Normal, noParams},
             {"getPamResponse", Ice::Normal, [](Ice::OutputStream& out) { out.writeSize(0); }},
             {"endImageUpdate", Ice::Normal, [](Ice::OutputStream& out) { out.write(Ice::Int(3)); }}},
            "registerReceiver",
            "getVordaReceiverVersion",
            throws<OrvCore::SessionException>(),
            "::OrvCore::SessionException",
            [](const Ice::ObjectPrx& p) { Receiver::IReceiverIntfPrx::uncheckedCast(p)->getVordaReceiverVersion(); }},
        InterfaceCase{"senderSecurity",
                      make<RecordingSenderSecurity>(),
                      {kObject, "::SecurityNS::ISenderSecurityIntf"},
                      {"::Sender::ISenderIntf"},
                      {{"getId", Ice::Normal, noParams},
                       {"OpenContext", Ice::Normal, noParams},
                       {"Authorize", Ice::Normal, writeString},
                       {"getSupportedAuthenticationMethods2", Ice::Normal, noParams}},
                      "getSessionId",
                      "getId",
                      throws<OrvCore::SessionAuthorizeException>(),
                      "::OrvCore::SessionAuthorizeException",
                      [](const Ice::ObjectPrx& p) { SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(p)->getId(); }},
        InterfaceCase{
            "sender",
            make<RecordingSender>(),
            {kObject, "::Sender::ISenderIntf"},
            {"::SecurityNS::ISenderSecurityIntf"},
            {{"getSyncTimeout", Ice::Idempotent, noParams},
             {"setSyncTimeout", Ice::Normal, [](Ice::OutputStream& out) { out.write(Ice::Int(1000)); }},
             {"sync", Ice::Normal, noParams},
             {"getServices", Ice::Normal, noParams}},
            "getSessionId",
            "getTransportCapabilities",
            throws<Sender::DisplayException>(),
            "::Sender::DisplayException",
            [](const Ice::ObjectPrx& p) { Sender::ISenderIntfPrx::uncheckedCast(p)->getTransportCapabilities(); }},
        InterfaceCase{"senderDisplay",
                      make<RecordingSenderDisplay>(),
                      {kObject, "::Sender::ISenderDisplayIntf"},
                      {"::Sender::ISenderIntf"},
                      {{"isImagePrefetchEnabled", Ice::Idempotent, noParams},
                       {"requestImageUpdate", Ice::Normal, [](Ice::OutputStream& out) { out.write(true); }},
                       {"setMinimumImageQuality", Ice::Normal, [](Ice::OutputStream& out) { out.write(Ice::Int(50)); }},
                       {"setDisplays", Ice::Normal, [](Ice::OutputStream& out) { out.writeSize(0); }}},
                      "getSessionId",
                      "isImagePrefetchEnabled",
                      throws<OrvCore::SessionException>(),
                      "::OrvCore::SessionException",
                      [](const Ice::ObjectPrx& p) {
                          Sender::ISenderDisplayIntfPrx::uncheckedCast(p)->isImagePrefetchEnabled();
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Declared exceptions, and subclasses of declared ones, keep their own type.
class DeclaredExceptionTest : public ::testing::Test {};

TEST_F(DeclaredExceptionTest, CreateOperationsPassSessionExceptionSubclassesThrough)
{
    RecordingSenderSession* servant = new RecordingSenderSession();
    Ice::ObjectPtr holder = servant;
    auto proxy = OrvCore::SenderSessionIceIntfPrx::uncheckedCast(environment().serve(holder));

    servant->failWith("createClipboardDevice", throws<OrvCore::SessionConnectException>());
    EXPECT_THROW(proxy->createClipboardDevice(), OrvCore::SessionConnectException);
    servant->failWith("createVirtualUsbDevice", throws<OrvCore::SessionAuthorizeException>());
    EXPECT_THROW(proxy->createVirtualUsbDevice(), OrvCore::SessionAuthorizeException);
    servant->failWith("createPenDevice", throws<OrvCore::SessionException>());
    EXPECT_THROW(proxy->createPenDevice(), OrvCore::SessionException);
}

TEST_F(DeclaredExceptionTest, DisplayExceptionsArriveAsThemselvesAndAsTheirBase)
{
    RecordingSenderDisplay* servant = new RecordingSenderDisplay();
    Ice::ObjectPtr holder = servant;
    auto proxy = Sender::ISenderDisplayIntfPrx::uncheckedCast(environment().serve(holder));

    servant->failWith("setDisplays", throws<Sender::DisplayResolutionNotSupportedException>());
    EXPECT_THROW(proxy->setDisplays(OrvDisplay::DisplayPropertiesSeq()),
                 Sender::DisplayResolutionNotSupportedException);
    EXPECT_THROW(proxy->setDisplays(OrvDisplay::DisplayPropertiesSeq()), Sender::DisplayException);
    servant->failWith("setDisplayProperties", throws<Sender::DisplayResolutionNotAuthorizedException>());
    EXPECT_THROW(proxy->setDisplayProperties(new Sender::IDisplayProperties(1, 1)),
                 Sender::DisplayResolutionNotAuthorizedException);
    // Declared exceptions make these twoway-only too.
    EXPECT_THROW(Sender::ISenderDisplayIntfPrx::uncheckedCast(proxy->ice_oneway())
                     ->setDisplays(OrvDisplay::DisplayPropertiesSeq()),
                 Ice::TwowayOnlyException);
}

TEST_F(DeclaredExceptionTest, TypedCallsCarryTheirValues)
{
    RecordingReceiver* receiver = new RecordingReceiver();
    Ice::ObjectPtr receiverHolder = receiver;
    auto receiverProxy = Receiver::IReceiverIntfPrx::uncheckedCast(environment().serve(receiverHolder));
    Ice::StringSeq responses;
    receiverProxy->getPamResponse(Receiver::PamMessageSeq(), responses);
    EXPECT_TRUE(responses.empty());
    receiverProxy->getPamResponse(Receiver::PamMessageSeq{{Receiver::PamPromptEchoOff, "Password:"}}, responses);
    EXPECT_EQ(responses, (Ice::StringSeq{"Password:"}));

    RecordingSender* senderServant = new RecordingSender();
    Ice::ObjectPtr senderHolder = senderServant;
    auto sender = Sender::ISenderIntfPrx::uncheckedCast(environment().serve(senderHolder));
    EXPECT_EQ(sender->ice_id(), "::Sender::ISenderIntf");
    EXPECT_EQ(sender->getSyncTimeout(), 30000);
    EXPECT_TRUE(sender->getServices().empty());
    // Operations without a result go oneway and still arrive.
    auto oneway = Sender::ISenderIntfPrx::uncheckedCast(sender->ice_oneway());
    oneway->setSyncTimeout(15000);
    oneway->sync();
    EXPECT_TRUE(senderServant->waitForCall("sync"));
    EXPECT_TRUE(senderServant->waitForCall("setSyncTimeout"));

    Ice::ObjectPtr securityHolder = new RecordingSenderSecurity();
    auto security = SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(environment().serve(securityHolder));
    std::string contextId;
    EXPECT_EQ(security->OpenContext(contextId), SecurityNS::Success);
    EXPECT_EQ(contextId, "context-1");
    Ice::ObjectPrx senderIntf;
    EXPECT_EQ(security->Authorize(contextId, senderIntf), SecurityNS::Success);
    EXPECT_FALSE(senderIntf);

    Ice::ObjectPtr displayHolder = new RecordingSenderDisplay();
    auto display = Sender::ISenderDisplayIntfPrx::uncheckedCast(environment().serve(displayHolder));
    Sender::IDisplayPropertiesPtr size = display->getDisplayProperties();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1920);
    EXPECT_EQ(size->height, 1080);
}

} // namespace
