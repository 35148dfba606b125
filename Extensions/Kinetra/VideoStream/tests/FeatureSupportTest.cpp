// VideoFeatureSupport: installing features, applying offered interfaces, and its log lines.

#include "Extensions/Kinetra/VideoStream/IEncodePipelineObserver.h"
#include "Extensions/Kinetra/VideoStream/VideoFeatureSupport.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A named wrapper built from any proxy.
class NamedInterface : public IVideoStreamInterfaceProxy {
public:
    // Takes the one argument an interface creator is called with. The tests pass a null proxy
    // here, and nothing in the wrapper reads it, so no connection is needed.
    explicit NamedInterface(Ice::ObjectPrx object) : object(std::move(object)) {}
    // The tests tell by this text which wrapper type a creator made.
    std::string getId() const override { return "NamedInterface"; }
    Ice::ObjectPrx object;
};

// Differs from its base in its id alone, so that a test that installs a name twice can see which
// of the two creators survived.
class OtherInterface : public NamedInterface {
public:
    using NamedInterface::NamedInterface;
    std::string getId() const override { return "OtherInterface"; }
};

// The sender object's wrapper: answers the offered interfaces it is given, keeps the creators.
class FakeObjectProxy {
public:
    VideoInterfaces getInterfaces()
    {
        // Counted before the failure is thrown, so a query that fails counts as one too.
        ++queries;
        if (failing) {
            throw std::runtime_error("connection lost");
        }
        return offered;
    }
    void installInterfaceCreator(const std::string& name, InterfaceCreator creator)
    {
        // Assignment replaces a creator already kept under the name. A support class that passed
        // on the second creator of a refused installation would therefore be noticed here.
        creators[name] = std::move(creator);
    }

    VideoInterfaces offered;
    std::map<std::string, InterfaceCreator> creators;
    int queries = 0;
    bool failing = false;
};

// Keeps the interfaces it is enabled with in order, and counts the disable calls. Neither depends
// on the state before: enabling twice leaves two entries, and disabling a feature that was never
// enabled still counts.
class RecordingFeature : public IVideoProtocolFeature {
public:
    explicit RecordingFeature(std::string name) : m_name(std::move(name)) {}
    void enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface) override
    {
        enabledWith.push_back(interface);
        m_enabled = true;
    }
    void disable() override
    {
        ++disables;
        m_enabled = false;
    }
    bool isEnabled() const override { return m_enabled; }
    std::string id() const override { return m_name; }

    std::vector<IVideoStreamInterfaceProxyPtr> enabledWith;
    int disables = 0;

private:
    std::string m_name;
    bool m_enabled = false;
};

// Gives the stream callbacks empty bodies, so that the class can be built and just the feature
// handling it inherits is under test.
class Observer : public VideoFeatureSupport<IEncodePipelineObserver, std::shared_ptr<FakeObjectProxy>> {
public:
    using VideoFeatureSupport::VideoFeatureSupport;
    void onStreamStarted(const VideoStream::StreamInfo&) override {}
    void onStreamStopped(int, const std::string&) override {}
    void onStreamUpdated(DecoderData) override {}
};

// Makes a new object at each call, so two offers differ as pointers and a test can compare which
// one a feature was given.
IVideoStreamInterfaceProxyPtr offer()
{
    return std::make_shared<NamedInterface>(nullptr);
}

class FeatureSupportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        observer.installFeature<NamedInterface>("ExperienceControl", experience);
        observer.installFeature<NamedInterface>("PipelineControl", pipeline);
    }

    // Declared before the observer, which is built from it: members are initialised in the order
    // of their declaration.
    std::shared_ptr<FakeObjectProxy> proxy = std::make_shared<FakeObjectProxy>();
    std::shared_ptr<RecordingFeature> experience = std::make_shared<RecordingFeature>("ExperienceControl");
    std::shared_ptr<RecordingFeature> pipeline = std::make_shared<RecordingFeature>("PipelineControl");
    Observer observer{proxy};
};

// Reaches the creators by both roads: straight from the map the proxy was given, and by name
// through the observer. The two features share one wrapper type but still get a creator each.
TEST_F(FeatureSupportTest, InstallingGivesTheProxyACreatorPerName)
{
    ASSERT_EQ(proxy->creators.size(), 2u);
    const auto made = proxy->creators.at("ExperienceControl")(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getId(), "NamedInterface");
    EXPECT_EQ(observer.createDomainInterface("PipelineControl", nullptr)->getId(), "NamedInterface");
    EXPECT_FALSE(observer.createDomainInterface("Unknown", nullptr)) << "a name without a creator makes nothing";
    EXPECT_EQ(observer.getFeature("PipelineControl"), pipeline);
}

// The second installation brings another feature and another wrapper type, so the three checks
// after the throw show that the feature, the observer's creator and the proxy's creator are all
// still the first ones.
TEST_F(FeatureSupportTest, ANameInstalledTwiceThrowsAndKeepsTheFirst)
{
    auto second = std::make_shared<RecordingFeature>("ExperienceControl");
    try {
        observer.installFeature<OtherInterface>("ExperienceControl", second);
        // Does not end the test, so the checks on what was kept run even when nothing was thrown.
        ADD_FAILURE() << "installed twice";
    } catch (const Utilities::Exception& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("::installFeature - Feature already implemented"), std::string::npos) << text;
    }
    EXPECT_EQ(observer.getFeature("ExperienceControl"), experience);
    EXPECT_EQ(observer.createDomainInterface("ExperienceControl", nullptr)->getId(), "NamedInterface");
    EXPECT_EQ(proxy->creators.at("ExperienceControl")(nullptr)->getId(), "NamedInterface");
}

TEST_F(FeatureSupportTest, AFeatureNeverInstalledIsNotImplemented)
{
    try {
        observer.getFeature("Cursor");
        ADD_FAILURE() << "an unknown feature was found";
    } catch (const Utilities::Exception& error) {
        const std::string text = error.what();
        // Searched for rather than compared whole, as the text has more in front of the method's
        // name.
        EXPECT_NE(text.find("::getFeature - Feature not implemented"), std::string::npos) << text;
    }
}

TEST_F(FeatureSupportTest, OfferedNamesEnableAndTheOthersDisableWithTraceLines)
{
    // INFO lets the TRACE lines through but not the DEBUG ones: the two feature lines are expected
    // here, while the line on unknown names needs a capture at DEBUG.
    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    const IVideoStreamInterfaceProxyPtr offered = offer();
    observer.onInterfacesChanged({{"ExperienceControl", offered}});
    ASSERT_EQ(experience->enabledWith.size(), 1u);
    EXPECT_EQ(experience->enabledWith[0], offered);
    EXPECT_TRUE(experience->isEnabled());
    // The feature was not enabled before: a name missing from the offer is disabled whatever its
    // state.
    EXPECT_EQ(pipeline->disables, 1);
    const auto enabling = log.linesWith("Enabling feature: ExperienceControl");
    ASSERT_EQ(enabling.size(), 1u);
    EXPECT_NE(enabling[0].find("TRACE - Enabling feature: ExperienceControl\n"), std::string::npos) << enabling[0];
    EXPECT_NE(log.linesWith("TRACE - Disabling feature: PipelineControl\n").size(), 0u);
    EXPECT_FALSE(log.anyLineHolds("Unknown features"));
}

TEST_F(FeatureSupportTest, AnEmptyOfferDisablesEverythingAndNamesNothing)
{
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    // An empty offer is applied like another one: both installed names are missing from it, so
    // each feature is disabled once.
    observer.onInterfacesChanged({});
    EXPECT_EQ(experience->disables, 1);
    EXPECT_EQ(pipeline->disables, 1);
    EXPECT_TRUE(experience->enabledWith.empty());
    EXPECT_FALSE(log.anyLineHolds("Unknown features"));
}

TEST_F(FeatureSupportTest, NamesWithoutAFeatureAreOnlyLogged)
{
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    observer.onInterfacesChanged({{"Telemetry", offer()}});
    EXPECT_TRUE(experience->enabledWith.empty());
    // One each: an offer of unknown names alone still counts as leaving out both installed
    // features.
    EXPECT_EQ(experience->disables + pipeline->disables, 2);
    const auto unknown = log.linesWith("Unknown features: ");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].find("DEBUG - "), std::string::npos);
    // The space before the line's end belongs to the expected text: it follows the name.
    EXPECT_NE(unknown[0].find("::onInterfacesChanged - Unknown features: Telemetry \n"), std::string::npos)
        << unknown[0];
    log.clear();
    Utilities::Testing::LogCapture quiet(Utilities::Log::INFO);
    observer.onInterfacesChanged({{"Telemetry", offer()}});
    EXPECT_FALSE(quiet.anyLineHolds("Unknown features")) << "written only when DEBUG is admitted";
}

TEST_F(FeatureSupportTest, ANameOfferedTwiceEnablesWithTheNewestInterface)
{
    const IVideoStreamInterfaceProxyPtr first = offer();
    const IVideoStreamInterfaceProxyPtr second = offer();
    observer.onInterfacesChanged({{"PipelineControl", first}});
    // The feature is still enabled from the first offer. It must be enabled again all the same, or
    // it would go on using the interface of the older offer.
    observer.onInterfacesChanged({{"PipelineControl", second}});
    ASSERT_EQ(pipeline->enabledWith.size(), 2u);
    EXPECT_EQ(pipeline->enabledWith[1], second);
}

// The first update enables one feature and disables the other. The second throws while asking,
// before an offer is applied, so the state and the single disable of the first remain, and the
// caller gets the proxy's own exception.
TEST_F(FeatureSupportTest, UpdateInterfacesAsksTheSenderAndKeepsTheFeaturesOnFailure)
{
    proxy->offered = {{"PipelineControl", offer()}};
    observer.updateInterfaces();
    EXPECT_EQ(proxy->queries, 1);
    EXPECT_TRUE(pipeline->isEnabled());
    proxy->failing = true;
    EXPECT_THROW(observer.updateInterfaces(), std::runtime_error);
    EXPECT_TRUE(pipeline->isEnabled());
    EXPECT_EQ(experience->disables, 1);
}

TEST_F(FeatureSupportTest, WithoutFeaturesNothingIsEnabledOrLogged)
{
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    // These two hide the fixture's members of the same names, whose observer already has two
    // features installed.
    auto proxy = std::make_shared<FakeObjectProxy>();
    Observer observer{proxy};
    observer.updateInterfaces();
    EXPECT_TRUE(proxy->creators.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FeatureSupportTest, AnEmptyProxyIsRefused)
{
    try {
        Observer observer{nullptr};
        ADD_FAILURE() << "built without a proxy";
    } catch (const Utilities::Exception& error) {
        // Compared whole: unlike the other messages, this one carries no class or method prefix.
        EXPECT_EQ(std::string(error.what()), "VideoFeatureSupport needs a valid proxy");
    }
}

} // namespace
