#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IVideoClient.h"
#include "receiver/extensions/LegacyProtocolAPI.h"
#include "receiver/extensions/VideoAPI.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

namespace {

// The glue only passes these pointers on, so a stand-in that is never dereferenced serves: the
// aliasing constructor gives a distinct, owned address of the incomplete type.
template <typename T> std::shared_ptr<T> token()
{
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

// An object that says it has the features given and implements neither interface.
class PlainObject : public ExtensionObject {
public:
    PlainObject(IConnection* connection, unsigned features) : ExtensionObject(connection), m_features(features) {}
    std::string getId() const override { return "PlainObject"; }
    unsigned features() override { return m_features; }
    unsigned mode() override { return 1; }

private:
    unsigned m_features;
};

// An object with both interfaces that records what it was given.
class VideoLegacyObject : public ExtensionObject, public IVideoClient, public ILegacyClient {
public:
    VideoLegacyObject(IConnection* connection, unsigned features, unsigned videoMode)
        : ExtensionObject(connection), m_features(features), m_videoMode(videoMode)
    {
    }
    std::string getId() const override { return "VideoLegacyObject"; }
    unsigned features() override { return m_features; }
    unsigned mode() override { return 1; }
    unsigned getMode() override
    {
        ++modeAsked;
        return m_videoMode;
    }
    std::shared_ptr<ICompositor> getCompositor() override { return own; }
    void setCompositor(std::shared_ptr<ICompositor> compositor) override { given = std::move(compositor); }
    void initialize(std::shared_ptr<IReceiverSystem> system) override { receiverSystem = std::move(system); }
    void initialize(std::shared_ptr<ISenderSystem> system) override { senderSystem = std::move(system); }

    int modeAsked = 0;
    std::shared_ptr<ICompositor> own;
    std::shared_ptr<ICompositor> given;
    std::shared_ptr<IReceiverSystem> receiverSystem;
    std::shared_ptr<ISenderSystem> senderSystem;

private:
    unsigned m_features;
    unsigned m_videoMode;
};

std::string messageOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

class ExtensionGlueTest : public ::testing::Test {
protected:
    std::shared_ptr<VideoLegacyObject> videoObject(unsigned features, unsigned videoMode)
    {
        return std::make_shared<VideoLegacyObject>(&m_connection, features, videoMode);
    }
    NullConnection m_connection;
    std::shared_ptr<ICompositor> m_compositor = token<ICompositor>();
};

TEST_F(ExtensionGlueTest, TheHostsCompositorGoesOnlyToVideoObjectsThatTakeIt)
{
    auto takes1 = videoObject(Features::Video | Features::RemoteClient, IVideoClient::TakesCompositor);
    auto takes2 = videoObject(Features::Video, IVideoClient::TakesCompositor);
    auto supplies = videoObject(Features::Video, IVideoClient::SuppliesCompositor);
    auto other = videoObject(Features::Video, 7);
    auto notVideo = videoObject(Features::LegacyProtocol, IVideoClient::TakesCompositor);
    VideoAPI::initializeComponents(m_compositor,
                                   {{"a", takes1}, {"b", supplies}, {"c", notVideo}, {"d", other}, {"e", takes2}});

    EXPECT_EQ(takes1->given, m_compositor);
    EXPECT_EQ(takes2->given, m_compositor);
    EXPECT_EQ(supplies->given, nullptr);
    EXPECT_EQ(other->given, nullptr);
    EXPECT_EQ(notVideo->given, nullptr);
    // An object without the feature is not even asked.
    EXPECT_EQ(notVideo->modeAsked, 0);
}

TEST_F(ExtensionGlueTest, TheFirstSuppliedCompositorIsTheOneReturned)
{
    EXPECT_EQ(VideoAPI::getCompositor({}), nullptr);
    VideoAPI::initializeComponents(m_compositor, {});

    auto first = videoObject(Features::Video, IVideoClient::SuppliesCompositor);
    auto second = videoObject(Features::Video, IVideoClient::SuppliesCompositor);
    first->own = token<ICompositor>();
    second->own = token<ICompositor>();
    auto takes = videoObject(Features::Video, IVideoClient::TakesCompositor);
    EXPECT_EQ(VideoAPI::getCompositor({{"a", takes}, {"b", first}, {"c", second}}), first->own);
    EXPECT_EQ(VideoAPI::getCompositor({{"a", takes}}), nullptr);
}

TEST_F(ExtensionGlueTest, MisconfiguredVideoObjectsStopTheStep)
{
    auto plain = std::make_shared<PlainObject>(&m_connection, Features::Video);
    auto later = videoObject(Features::Video, IVideoClient::TakesCompositor);
    const std::string missing =
        "Incorrect configuration of object: PlainObject it has the Video feature but does not implement to correct "
        "interfaces";
    EXPECT_EQ(messageOf([&] { VideoAPI::initializeComponents(m_compositor, {{"a", plain}, {"b", later}}); }), missing);
    EXPECT_EQ(later->given, nullptr);
    EXPECT_EQ(messageOf([&] { VideoAPI::getCompositor({{"a", plain}}); }), missing);

    auto empty = videoObject(Features::Video, IVideoClient::SuppliesCompositor);
    EXPECT_EQ(messageOf([&] {
                  VideoAPI::getCompositor({{"a", empty}});
              }),
              "Incorrect configuration of object: VideoLegacyObject it stated it supplies a video compositor but in "
              "fact does not");
}

TEST_F(ExtensionGlueTest, TheLegacySystemGoesToEveryLegacyObjectOfItsSide)
{
    auto legacy = videoObject(Features::LegacyProtocol | Features::Video, IVideoClient::TakesCompositor);
    auto videoOnly = videoObject(Features::Video, IVideoClient::TakesCompositor);
    auto receiverSystem = token<IReceiverSystem>();
    LegacyProtocolAPI::initializeExtensions(receiverSystem, {{"a", legacy}, {"b", videoOnly}});
    EXPECT_EQ(legacy->receiverSystem, receiverSystem);
    EXPECT_EQ(legacy->senderSystem, nullptr);
    EXPECT_EQ(videoOnly->receiverSystem, nullptr);

    auto senderSystem = token<ISenderSystem>();
    LegacyProtocolAPI::initializeExtensions(senderSystem, {{"a", legacy}});
    EXPECT_EQ(legacy->senderSystem, senderSystem);
}

TEST_F(ExtensionGlueTest, ALegacyObjectWithoutTheInterfaceStopsTheStepBeforeLaterObjects)
{
    auto plain = std::make_shared<PlainObject>(&m_connection, Features::LegacyProtocol);
    auto later = videoObject(Features::LegacyProtocol, IVideoClient::TakesCompositor);
    EXPECT_EQ(messageOf([&] {
                  LegacyProtocolAPI::initializeExtensions(token<IReceiverSystem>(), {{"a", plain}, {"b", later}});
              }),
              "Object[PlainObject] contained feature : LegacyProtocol, but does not support the correct interface");
    EXPECT_EQ(later->receiverSystem, nullptr);
}

TEST(ExtensionObjectTest, NeedsAConnectionAndGetsAUniqueId)
{
    EXPECT_EQ(messageOf([] { PlainObject object(nullptr, 0); }), "Invalid connection object");
    NullConnection connection;
    PlainObject a(&connection, 0), b(&connection, 0);
    EXPECT_EQ(a.uniqueId().size(), 36u);
    EXPECT_NE(a.uniqueId(), b.uniqueId());
}

} // namespace
