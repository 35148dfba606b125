// The sender's VideoStream objects on their own: one registration key per published object, and the
// experience control's limits (quality within the codecs' range, the desired rate within
// "MaxImageUpdateRate").
#include "Extensions/Kinetra/VideoStream/Sender/IceProxyHelper.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderExperienceController.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderServants.h"
#include "Extensions/Kinetra/VideoStream/Sender/testing/SenderLoopback.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Properties/PropertiesSystem.h"

#include <gtest/gtest.h>

using namespace SenderTesting;

namespace {

// A pipeline that keeps the last experience it was given.
class ExperiencePipeline : public Pipeline::IEncodePipeline {
public:
    void start() override {}
    void stop() override {}
    void addDispatcher(std::weak_ptr<Pipeline::VideoSourceObserver>) override {}
    StreamInfo getStreamInfo() override { return {}; }
    void updateExperience(Pipeline::ExperienceConfiguration experience) override
    {
        last = experience;
        ++updates;
    }
    void onDisconnect() override {}
    void initialize(const Sources&) override {}
    bool update(const Pipeline::ImageUpdate&) override { return true; }
    void repeat() override {}
    Pipeline::ExperienceConfiguration currentExperience() const override { return last; }

    Pipeline::ExperienceConfiguration last;
    int updates = 0;
};

struct Fixture {
    explicit Fixture(const std::string& maxRate = "")
    {
        communicator = Ice::initialize();
        adapter = communicator->createObjectAdapterWithEndpoints("Sender", "tcp -h 127.0.0.1 -p 0");
        network = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::tcp, adapter}}, NetworkMode::tcp,
                                               1000, std::map<std::string, Ice::ObjectPrx>());
        if (!maxRate.empty()) {
            PropertyInfo info;
            info.name = "MaxImageUpdateRate";
            info.value = maxRate;
            props->registerProperty(info, Utilities::IProperty::DEFAULT);
        }
        connection = std::make_unique<SenderConnection>(network, 1, props, nullptr);
        pipeline->last.evaluationInterval = 30;
    }
    ~Fixture() { communicator->destroy(); }

    Ice::CommunicatorPtr communicator;
    Ice::ObjectAdapterPtr adapter;
    std::shared_ptr<IceNetwork> network;
    std::shared_ptr<Utilities::PropertiesSystem> props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    std::unique_ptr<SenderConnection> connection;
    std::shared_ptr<ExperiencePipeline> pipeline = std::make_shared<ExperiencePipeline>();
};

using Experience = IceProxyHelper<ExperienceControlService, SenderExperienceController>;

TEST(SenderObjectsTest, ARegistrationKeyIsNeverSharedAndOnlyItsOwnerRemovesIt)
{
    Fixture fixture;
    auto first = Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                                    fixture.pipeline);
    EXPECT_EQ(first->name(), "ExperienceControl/a/0/Default");
    try {
        Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                           fixture.pipeline);
        ADD_FAILURE() << "a second object took the key";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "IceProxyHelper::create - An object is already registered as ExperienceControl/a/0/Default");
    }
    EXPECT_EQ(fixture.network->getLocalServiceIdent(first->name()), first->proxy()->ice_getIdentity());

    // A key its owner no longer holds is left to the one that holds it now.
    const Ice::Identity own = first->proxy()->ice_getIdentity();
    fixture.network->removeLocalService(first->name());
    auto second = Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                                     fixture.pipeline);
    first.reset();
    EXPECT_EQ(fixture.network->getLocalServiceIdent(second->name()), second->proxy()->ice_getIdentity());
    EXPECT_NE(second->proxy()->ice_getIdentity(), own);
    second.reset();
    EXPECT_TRUE(fixture.network->getRegisteredLocalServices().empty());
    EXPECT_THROW(Experience::create(nullptr, ConnectionHolder{fixture.connection.get(), "c"}, "x", fixture.pipeline),
                 Utilities::Exception);
}

TEST(SenderObjectsTest, QualityStaysWithinTheCodecsRangeAndTheRateWithinTheSetting)
{
    struct Row {
        std::string setting;
        std::uint32_t limit;
    };
    for (const Row& row : std::vector<Row>{{"", 15}, {"0", 15}, {"60", 60}}) {
        Fixture fixture(row.setting);
        SenderExperienceController control(ConnectionHolder{fixture.connection.get(), "c"}, "p", fixture.pipeline);
        EXPECT_EQ(control.maxImageUpdateRate(), row.limit) << row.setting;
        control.updateDesiredRate(static_cast<int>(row.limit));
        EXPECT_EQ(fixture.pipeline->last.desiredRate, row.limit);
        const int updates = fixture.pipeline->updates;
        control.updateDesiredRate(static_cast<int>(row.limit) + 1);
        control.updateDesiredRate(-1);
        EXPECT_EQ(fixture.pipeline->updates, updates) << "a rate out of bounds reached the pipeline";
    }

    Fixture fixture;
    SenderExperienceController control(ConnectionHolder{fixture.connection.get(), "c"}, "p", fixture.pipeline);
    for (const auto& row : std::vector<std::pair<int, std::uint32_t>>{{40, 40}, {101, 100}, {-1, 0}, {100, 100}}) {
        control.updateQuality(row.first);
        EXPECT_EQ(fixture.pipeline->last.quality.minimum, row.second) << row.first;
        EXPECT_EQ(fixture.pipeline->last.quality.maximum, row.second) << row.first;
    }
    control.activateAutomation(true);
    VideoStream::ExperienceConfiguration wire;
    wire.updateRate = 12;
    wire.quality = VideoStream::Limits(-20, 900);
    wire.resizeLimits = VideoStream::Limits(0, 720);
    control.updateExperience(wire);
    EXPECT_TRUE(fixture.pipeline->last.automation) << "the receiver's configuration switched automation";
    EXPECT_EQ(fixture.pipeline->last.evaluationInterval, 30u);
    EXPECT_EQ(fixture.pipeline->last.desiredRate, 12u);
    EXPECT_EQ(fixture.pipeline->last.quality.minimum, 0u);
    EXPECT_EQ(fixture.pipeline->last.quality.maximum, 100u);
    EXPECT_EQ(fixture.pipeline->last.thirdLimits.maximum, 720u);
}

} // namespace
