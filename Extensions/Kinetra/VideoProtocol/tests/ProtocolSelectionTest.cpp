#include "Extensions/Kinetra/VideoProtocol/Kinetra.h"
#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "Extensions/Kinetra/VideoProtocol/VideoRemoteClient.h"
#include "Extensions/Kinetra/VideoProtocol/testing/VideoHost.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Protocol selection over the real component registry (with the real H.264 decoder, switched off
// by its support setting) and a real sender on loopback answering the capability query.
class ProtocolSelectionTest : public KinetraTesting::VideoHostTest {
protected:
    void SetUp() override
    {
        VideoHostTest::SetUp();
        Kinetra::createProperties(m_system.get(), 1);
    }
    void TearDown() override
    {
        // The registry keeps the host's system interface, which ends with this test.
        VideoComponents::resetRegistry();
        VideoHostTest::TearDown();
    }

    void setHost(const std::string& key, const std::string& value)
    {
        m_properties->setPropertyValue(key, value, Utilities::IProperty::CODE);
    }

    std::vector<std::string> selected()
    {
        std::vector<std::string> ids;
        ProtocolFactory factory;
        for (const auto& protocol :
             factory.create(ConnectionHolder{&m_connection, "client-id"}, m_compositor, m_loop->receiverSystem)) {
            ids.push_back(protocol->id());
        }
        return ids;
    }
};

// Every row of the selection table, its "any" columns taken both ways.
TEST_F(ProtocolSelectionTest, DecoderSwitchAndSenderOfferDecideTheGenerations)
{
    const std::string ms = "MediaStreamClient";
    const std::string ds = "Display Stream Client";
    const struct {
        const char* name;
        bool decoder;
        bool h264;
        const char* capabilities;
        std::vector<std::string> expected;
        bool nc2;
    } rows[] = {
        {"noDecoder", false, true, "enctype:H264gpu", {}, false},
        {"noDecoderNothingOffered", false, true, "enctype:JPEG", {}, false},
        {"noDecoderSwitchOff", false, false, "enctype:H264cpu", {}, false},
        {"noDecoderSwitchOffNothingOffered", false, false, "", {}, false},
        {"noDecoderNC2", false, true, "enctype:H264cpu;enctype:NC2", {ds}, true},
        {"noDecoderNC2Only", false, true, "enctype:NC2", {ds}, true},
        {"noDecoderSwitchOffNC2", false, false, "enctype:H264gpu;enctype:NC2", {ds}, true},
        {"noDecoderSwitchOffNC2Only", false, false, "enctype:NC2", {ds}, true},
        {"h264", true, true, "enctype:H264cpu;", {ms}, false},
        {"h264AndNC2", true, true, "enctype:H264gpu;enctype:NC2;", {ms, ds}, true},
        {"switchOnNothingOffered", true, true, "enctype:JPEG;", {}, false},
        {"switchOnNC2Only", true, true, "enctype:NC2", {ds}, true},
        {"switchOff", true, false, "enctype:H264gpu", {ms}, false},
        {"switchOffNothingOffered", true, false, "enctype:JPEG;", {ms}, false},
        {"switchOffNC2", true, false, "enctype:H264cpu enctype:NC2", {ds}, true},
        {"switchOffNC2Only", true, false, "enctype:NC2", {ds}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setHost("Video.Decoders.FFMPEG.SupportCheck", row.decoder ? "Auto" : "Off");
        setHost("ImageCodec.IsH264Enabled", row.h264 ? "1" : "0");
        m_router->capabilities = row.capabilities;
        EXPECT_THAT(selected(), ElementsAreArray(row.expected));
        bool nc2 = !row.nc2;
        isAvcConnection(&m_connection, m_loop->receiverSystem, nc2);
        EXPECT_EQ(nc2, row.nc2);
    }
}

// As shipped ("ImageCodec.IsH264Enabled" at "0"), a sender that offers neither H.264 nor NC2 is
// not refused with a protocol mismatch: its MediaStream set-up is tried and reported.
TEST_F(ProtocolSelectionTest, AsShippedASenderWithoutNC2GetsMediaStreamTried)
{
    VideoRemoteClient client(&m_connection, std::make_unique<ProtocolFactory>());
    client.initialize(m_loop->receiverSystem);
    client.setCompositor(m_compositor);
    m_router->capabilities = "enctype:JPEG";
    EXPECT_EQ(client.connect(), ClientConnectResult::ConnectFailed);
    const auto issues = m_connection.issues();
    ASSERT_EQ(issues.size(), 1u);
    // This sender serves no MediaStream; what counts is that it was asked.
    EXPECT_EQ(issues[0].message, "Failed to connect protocol [MediaStreamClient] result = NotSupported");
}

TEST_F(ProtocolSelectionTest, TheConnectionsOwnSettingsDecide)
{
    // The host says off, the connection says on: the connection's value counts (off would leave
    // only DisplayStream for a sender that offers NC2).
    m_connection.properties()->registerProperty(KinetraTesting::setting("ImageCodec.IsH264Enabled", "TRUE"),
                                                Utilities::IProperty::DEFAULT);
    m_router->capabilities = "enctype:H264gpu;enctype:NC2";
    EXPECT_THAT(selected(), ElementsAreArray({"MediaStreamClient", "Display Stream Client"}));

    // VideoStream comes first once switched on, from any source.
    m_properties->setPropertyValue("Video.Protocol.VideoStream.Enabled", "true", Utilities::IProperty::COMMANDLINE);
    EXPECT_THAT(selected(), ElementsAreArray({"VideoStreamClient", "MediaStreamClient", "Display Stream Client"}));
}

TEST_F(ProtocolSelectionTest, ArgumentsAreCheckedBeforeAnythingIsAsked)
{
    ProtocolFactory factory;
    const struct {
        IConnection* connection;
        std::shared_ptr<ICompositor> compositor;
        std::shared_ptr<IReceiverSystem> legacy;
        const char* message;
    } rows[] = {
        {nullptr, nullptr, nullptr, "ProtocolFactory::create - Invalid connection object"},
        {&m_connection, nullptr, nullptr, "ProtocolFactory::create - Invalid compositor object"},
        {&m_connection, m_compositor, nullptr, "ProtocolFactory::create - Invalid legacy system object"},
    };
    for (const auto& row : rows) {
        try {
            factory.create(ConnectionHolder{row.connection, "id"}, row.compositor, row.legacy);
            ADD_FAILURE() << row.message;
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST_F(ProtocolSelectionTest, AReceiverSystemWithoutTheSendersStreamControlIsRefused)
{
    LegacyProtocol::Testing::LegacyLoopback unconnected(s_ca, s_leaf);
    bool nc2 = true;
    EXPECT_THROW(isAvcConnection(&m_connection, unconnected.receiverSystem, nc2), Utilities::Exception);
}

TEST_F(ProtocolSelectionTest, TheClientTriesTheSelectionAndReportsEachFailure)
{
    VideoRemoteClient client(&m_connection, std::make_unique<ProtocolFactory>());
    client.initialize(m_loop->receiverSystem);
    client.setCompositor(m_compositor);

    setHost("Video.Decoders.FFMPEG.SupportCheck", "Off");
    m_router->capabilities = "enctype:H264gpu";
    try {
        client.connect();
        ADD_FAILURE() << "no generation applies";
    } catch (const Utilities::TransportProtocolMismatchException& e) {
        EXPECT_STREQ(e.what(), "No valid video protocol to connect with");
    }

    // This sender names no streams and serves no DisplayStream, so both set-ups fail: each
    // applicable generation is reported, and the host's own video path is left to carry the
    // connection.
    setHost("Video.Decoders.FFMPEG.SupportCheck", "Auto");
    setHost("ImageCodec.IsH264Enabled", "1");
    m_router->capabilities = "enctype:H264gpu;enctype:NC2";
    EXPECT_EQ(client.connect(), ClientConnectResult::ConnectFailed);
    const auto issues = m_connection.issues();
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].message, "Failed to connect protocol [MediaStreamClient] result = ConnectFailed");
    EXPECT_EQ(issues[1].message, "Failed to connect protocol [Display Stream Client] result = ConnectFailed");
    EXPECT_EQ(issues[0].reporter, client.uniqueId());
    EXPECT_EQ(issues[0].recommendation, 0);
}

} // namespace
