#include "receiver/connection/CodecSelector.h"
#include "receiver/connection/SenderCapabilitiesParser.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <IStreamControl.h>
#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using Receiver::CodecSelector;
using Receiver::ConnectionType;
using Receiver::SenderCapabilitiesParser;
using Utilities::Testing::LogCapture;

namespace {

// The two settings the choice reads, in a property system of their own.
class CodecSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{settingInfo("ImageCodec.UseGPU", "1"),
                                                           settingInfo("ImageCodec.IsH264Enabled", "1")});
        PropertiesGlobalAccessor::Initialize(m_properties);
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    void set(const char* name, bool value)
    {
        m_properties->setPropertyValue(std::string("Telvane.") + name, value ? "1" : "0",
                                       Utilities::IProperty::COMMANDLINE);
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
};

TEST(SenderCapabilitiesParserTest, TokensAreFoundAnywhereInTheText)
{
    const struct {
        const char* text;
        bool cuda, sw, nc2, vessa, tcp, grid;
    } table[] = {
        {"", false, false, false, false, false, false},
        {"enctype:NC2;", false, false, true, false, false, false},
        {"captype:grid;enctype:H264gpu;", true, false, false, false, false, true},
        {"enctype:NC2;enctype:H264cpu;", false, true, true, false, false, false},
        {"transportype:vessaudp;transporttype:tcp;", false, false, false, true, true, false},
        // The shared constant's spelling is not the token senders write.
        {"transporttype:vessaudp;", false, false, false, false, false, false},
        {"xxenctype:NC2yy", false, false, true, false, false, false},
        {"ENCTYPE:NC2;enctype:nc2;", false, false, false, false, false, false},
        {"enctype:H264gpuenctype:H264cpu", true, true, false, false, false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const SenderCapabilitiesParser parser(row.text);
        EXPECT_EQ(parser.isH264CudaAvailable(), row.cuda);
        EXPECT_EQ(parser.isH264SWAvailable(), row.sw);
        EXPECT_EQ(parser.isNC2Available(), row.nc2);
        EXPECT_EQ(parser.isVessaUdpAvailable(), row.vessa);
        EXPECT_EQ(parser.isTcpAvailable(), row.tcp);
        EXPECT_EQ(parser.isGridAvailable(), row.grid);
    }
}

// A sender's stream control as a real servant on 127.0.0.1: it answers with a text, or fails as
// a broken sender does.
class ScriptedStreamControl : public MediaStream::IStreamControl {
public:
    std::function<std::string()> answer = [] { return std::string(); };
    int calls = 0;

    void enableGridPipeline(const Ice::Current&) override {}
    std::string createVideoStream(Ice::Int, const Ice::Current&) override { return std::string(); }
    void destroyVideoStream(const std::string&, const Ice::Current&) override {}
    std::string getCapabilities(const Ice::Current&) override
    {
        ++calls;
        return answer();
    }
    std::string createCursorStream(const Ice::Current&) override { return std::string(); }
    void destroyCursorStream(const std::string&, const Ice::Current&) override {}
    std::string createNotificationStream(const Ice::Current&) override { return std::string(); }
    void destroyNotificationStream(const std::string&, const Ice::Current&) override {}
    std::string getSenderStatus(const Ice::Current&) override { return std::string(); }
};

class CodecSelectorTest : public CodecSettings {
protected:
    void SetUp() override
    {
        CodecSettings::SetUp();
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        init.properties->setProperty("Ice.Default.Timeout", "10000");
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapterWithEndpoints("Sender", "tcp -h 127.0.0.1");
        m_servant = new ScriptedStreamControl;
        m_proxy = MediaStream::IStreamControlPrx::uncheckedCast(
            m_adapter->add(m_servant, Ice::stringToIdentity("streamControl")));
        m_adapter->activate();
    }
    void TearDown() override
    {
        m_communicator->destroy();
        CodecSettings::TearDown();
    }

public:
    // A proxy to an identity the sender does not serve, as an older sender answers.
    MediaStream::IStreamControlPrx missing() const
    {
        return MediaStream::IStreamControlPrx::uncheckedCast(
            m_adapter->createProxy(Ice::stringToIdentity("noStreamControl")));
    }

    MediaStream::IStreamControlPrx m_proxy;

protected:
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<ScriptedStreamControl> m_servant;
};

TEST_F(CodecSelectorTest, CapabilityTextsFromTheSender)
{
    const struct {
        const char* name;
        std::function<MediaStream::IStreamControlPrx(CodecSelectorTest&)> proxy;
        std::function<std::string()> answer;
        std::string expected;
        const char* logged;
    } table[] = {
        {"answered", [](CodecSelectorTest& t) { return t.m_proxy; }, [] { return std::string("enctype:H264cpu;"); },
         "enctype:H264cpu;", " enctype:H264cpu;"},
        {"no stream control", [](CodecSelectorTest&) { return MediaStream::IStreamControlPrx(); }, nullptr,
         "enctype:NC2;", "Invalid stream control, unable to query sender for AVC capabilities"},
        {"older sender", [](CodecSelectorTest& t) { return t.missing(); }, nullptr, "enctype:NC2;",
         "Sender does not support AVC connections"},
        {"failing sender", [](CodecSelectorTest& t) { return t.m_proxy; },
         []() -> std::string { throw std::runtime_error("sender fault"); }, "",
         "Unable to query sender for AVC capabilities: "},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        if (row.answer) {
            m_servant->answer = row.answer;
        }
        LogCapture log(Utilities::Log::DEBUG);
        CodecSelector selector("sender.example", row.proxy(*this), 1);
        EXPECT_EQ(selector.senderHost(), "sender.example");
        EXPECT_EQ(selector.queryCapabilities(), row.expected);
        EXPECT_TRUE(log.anyLineHolds(std::string("CodecSelector::queryCapabilities - ") + row.logged));
    }
}

TEST_F(CodecSelectorTest, AsksTheSenderOnceWhenMade)
{
    m_servant->answer = [] { return std::string("enctype:NC2;"); };
    CodecSelector selector("sender.example", m_proxy, 1);
    selector.detectCodecType();
    selector.detectIfSenderIsH264Only();
    EXPECT_EQ(m_servant->calls, 1);
}

// Capability text x "ImageCodec.UseGPU" x the user's choice -> the connection type, or the
// mismatch, with the line that tells the user's choice was overridden.
TEST_F(CodecSelectorTest, ChoiceFromCapabilitiesSettingAndUser)
{
    const struct {
        const char* text;
        bool useGpu;
        bool userH264;
        std::optional<ConnectionType> expected;
        const char* logged;
        bool h264Only;
    } table[] = {
        {"captype:grid;enctype:H264gpu;", true, false, ConnectionType::MediaStream,
         "User selected NC2 but the connection will be made through H264", true},
        {"captype:grid;enctype:H264gpu;", true, true, ConnectionType::MediaStream,
         "Selected connection will be MediaStream", true},
        {"captype:grid;enctype:H264gpu;", false, true, std::nullopt, nullptr, true},
        {"captype:grid;enctype:H264gpu;", false, false, std::nullopt, nullptr, true},
        {"enctype:NC2;enctype:H264cpu;", false, true, ConnectionType::MediaStream,
         "Selected connection will be MediaStream", false},
        {"enctype:NC2;enctype:H264cpu;", true, false, ConnectionType::Legacy, "Selected connection will be Legacy",
         false},
        {"enctype:NC2;", true, true, ConnectionType::Legacy,
         "User selected H264 but the connection will be made through NC2", false},
        {"enctype:H264cpu;", true, false, ConnectionType::MediaStream,
         "User selected NC2 but the connection will be made through H264", true},
        {"", true, true, std::nullopt, nullptr, true},
        {"", false, false, std::nullopt, nullptr, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.text) + " gpu " + std::to_string(row.useGpu) + " user h264 " +
                     std::to_string(row.userH264));
        m_servant->answer = [&] { return std::string(row.text); };
        set("ImageCodec.UseGPU", row.useGpu);
        set("ImageCodec.IsH264Enabled", row.userH264);
        LogCapture log(Utilities::Log::DEBUG);
        CodecSelector selector("sender.example", m_proxy, 1);
        EXPECT_EQ(selector.detectIfSenderIsH264Only(), row.h264Only);
        if (!row.expected) {
            try {
                selector.detectCodecType();
                ADD_FAILURE() << "no mismatch";
            } catch (const Utilities::TransportProtocolMismatchException& e) {
                EXPECT_STREQ(e.what(), "Protocol mismatch (TCP and UDP).");
            }
            EXPECT_TRUE(log.linesWith("WARN").empty());
            continue;
        }
        EXPECT_EQ(selector.detectCodecType(), *row.expected);
        EXPECT_TRUE(log.anyLineHolds(std::string("CodecSelector::reportSelectedCodec - ") + row.logged));
        EXPECT_TRUE(log.anyLineHolds(std::string("user selected codec: ") + (row.userH264 ? "MediaStream" : "Legacy")));
    }
}

// A sender that could not be asked offers no codec at all: whatever the user chose, the decision
// is a protocol mismatch, so the person hears of the connection and codec types.
TEST_F(CodecSelectorTest, AFailedQueryOffersNothingAndEndsInAMismatch)
{
    m_servant->answer = []() -> std::string { throw std::runtime_error("sender fault"); };
    for (bool h264 : {false, true}) {
        SCOPED_TRACE(h264);
        set("ImageCodec.IsH264Enabled", h264);
        CodecSelector selector("sender.example", m_proxy, 1);
        try {
            selector.detectCodecType();
            ADD_FAILURE() << "no failure";
        } catch (const Utilities::TransportProtocolMismatchException& e) {
            EXPECT_STREQ(e.what(), "Protocol mismatch (TCP and UDP).");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a mismatch: " << e.what();
        }
    }
}

// The stored flags are fixed when the selector is made; the settings are read at each decision.
TEST_F(CodecSelectorTest, SettingsChangedBetweenDecisionsChangeTheOutcome)
{
    m_servant->answer = [] { return std::string("enctype:NC2;enctype:H264gpu;"); };
    CodecSelector selector("sender.example", m_proxy, 1);
    EXPECT_EQ(selector.detectCodecType(), ConnectionType::MediaStream);
    set("ImageCodec.UseGPU", false);
    EXPECT_EQ(selector.detectCodecType(), ConnectionType::Legacy);
    set("ImageCodec.IsH264Enabled", false);
    set("ImageCodec.UseGPU", true);
    EXPECT_EQ(selector.detectCodecType(), ConnectionType::Legacy);
}

TEST(ConnectionTypeTest, Texts)
{
    EXPECT_EQ(Receiver::connectionTypeToString(ConnectionType::Legacy), "Legacy");
    EXPECT_EQ(Receiver::connectionTypeToString(ConnectionType::MediaStream), "MediaStream");
    EXPECT_EQ(Receiver::connectionTypeToString(static_cast<ConnectionType>(7)), "Unknown");
}

} // namespace
