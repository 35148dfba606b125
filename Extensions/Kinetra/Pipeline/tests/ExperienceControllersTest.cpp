// The experience controllers: which one a stream gets, the null controller applying the
// configured quality once per change, and the basic controller's quality steps.
#include "Extensions/Kinetra/Pipeline/BasicExperienceController.h"
#include "Extensions/Kinetra/Pipeline/ExperienceFactory.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeSenderComponents.h"
#include "utilities/Exception.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pipeline;

namespace {

// An encoder that remembers every quality it was given.
class QualityRecorder : public KinetraTesting::FakeScreenEncoder {
public:
    QualityRecorder() : FakeScreenEncoder(EncoderConfig{}, {}) {}
    void setQuality(unsigned int quality) override { qualities.push_back(quality); }
    std::vector<unsigned int> qualities;
};

StreamConfiguration withCodecs(std::vector<std::string> names)
{
    StreamConfiguration configuration;
    for (auto& name : names)
        configuration.codecs.push_back(CodecInformation{name});
    return configuration;
}

ExperienceConfiguration experience(std::uint32_t qMin, std::uint32_t qMax, std::uint32_t desiredRate,
                                   bool automation = true)
{
    ExperienceConfiguration configuration;
    configuration.automation = automation;
    configuration.quality = {qMin, qMax};
    configuration.desiredRate = desiredRate;
    return configuration;
}

// Reaches the basic controller's adaptation state.
class BasicUnderTest : public BasicExperienceController {
public:
    void setState(double quality, double previousQuality, double rate, double previousRate)
    {
        m_quality = quality;
        m_previousQuality = previousQuality;
        m_rate = rate;
        m_previousRate = previousRate;
    }
};

ExperienceControllerInitParams params(std::shared_ptr<IScreenEncoder> encoder, bool withStatistics = true)
{
    ExperienceControllerInitParams p;
    p.encoders = {std::move(encoder)};
    if (withStatistics)
        p.statistics = Utilities::Statistics::create("ExperienceTest");
    return p;
}

} // namespace

TEST(ExperienceFactoryTest, Tavix3GetsTheBasicControllerOthersTheNullOneAndNotOneCodecIsRefused)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<BasicExperienceController>(
        ExperienceFactory::createController(withCodecs({"Tavix3"}))));
    for (const char* codec : {"RAW", "Tavix2", "JPEGLS1"}) {
        auto controller = ExperienceFactory::createController(withCodecs({codec}));
        EXPECT_TRUE(std::dynamic_pointer_cast<NullExperienceController>(controller)) << codec;
        EXPECT_FALSE(std::dynamic_pointer_cast<BasicExperienceController>(controller)) << codec;
    }
    for (auto codecs : {std::vector<std::string>{}, std::vector<std::string>{"RAW", "Tavix3"}})
        EXPECT_EQ(FramesTesting::messageOf([&] { ExperienceFactory::createController(withCodecs(codecs)); }),
                  "ExperienceFactory::createController - Invalid scenario (number of supported codecs) for Experience "
                  "Controller feature.");
}

TEST(NullExperienceControllerTest, AppliesTheMaximumQualityOnceAfterEachChange)
{
    auto encoder = std::make_shared<QualityRecorder>();
    NullExperienceController controller;
    controller.initialize(params(encoder), experience(40, 70, 30));
    controller.update(nullptr, {});
    EXPECT_TRUE(encoder->qualities.empty());
    controller.updateConfiguration(experience(40, 70, 30));
    controller.update(nullptr, {});
    controller.update(nullptr, {});
    EXPECT_EQ(encoder->qualities, std::vector<unsigned int>{70});
    EXPECT_EQ(controller.currentConfiguration().quality.maximum, 70u);
    EXPECT_FALSE(controller.getAutomationState());

    EXPECT_EQ(
        FramesTesting::messageOf([] { NullExperienceController().initialize(ExperienceControllerInitParams{}, {}); }),
        "NullExperienceController::initialize - Invalid initialize parameters: no encoders");
}

TEST(BasicExperienceControllerTest, RefusesMissingEncodersOrStatistics)
{
    EXPECT_EQ(
        FramesTesting::messageOf([] { BasicExperienceController().initialize(ExperienceControllerInitParams{}, {}); }),
        "BasicExperienceController::initialize - Invalid initialize parameters: No Encoders.");
    EXPECT_EQ(FramesTesting::messageOf([] {
                  BasicExperienceController().initialize(params(std::make_shared<QualityRecorder>(), false), {});
              }),
              "BasicExperienceController::initialize - Invalid initialize parameters: No Statistics.");
}

TEST(BasicExperienceControllerTest, CoefficientsAndQualitySteps)
{
    EXPECT_DOUBLE_EQ(BasicExperienceController::computeC1(0), 1);
    EXPECT_DOUBLE_EQ(BasicExperienceController::computeC3(0), 1);
    EXPECT_DOUBLE_EQ(BasicExperienceController::computeC1(0.5), 1.6);
    EXPECT_DOUBLE_EQ(BasicExperienceController::computeC3(2), 0.7);

    struct Case {
        const char* name;
        double quality, previousQuality, rate, previousRate;
        std::uint32_t qMin, qMax;
        double expected;
    };
    const Case cases[] = {
        {"rate still below, quality creeps up", 50, 50, 15, 15, 10, 90, 50 + (90 - 50) * 0.025},
        {"rate fell, quality down", 60, 50, 15, 20, 10, 90, 60 * (0.6 + 0.4 * 0.5)},
        {"down but not below the minimum", 60, 50, 15, 20, 55, 90, 55},
        {"rate above, quality up", 50, 50, 45, 40, 10, 90, 50 * (0.4 * 1.5 + 0.6)},
        {"up but not above the maximum", 50, 50, 45, 40, 10, 55, 55},
        {"rate unmoved by a quality change", 60, 50, 15, 15.001, 10, 90, 60 + (90 - 60) * 0.025},
    };
    for (const Case& c : cases) {
        BasicUnderTest controller;
        controller.initialize(params(std::make_shared<QualityRecorder>()), experience(c.qMin, c.qMax, 30));
        controller.setState(c.quality, c.previousQuality, c.rate, c.previousRate);
        EXPECT_NEAR(controller.findCodecQualityFromChangeOfUpdateRate(), c.expected, 1e-9) << c.name;
    }
}

TEST(BasicExperienceControllerTest, ConfigurationClampsQualityAndRateAndWithoutAutomationSetsTheMaximum)
{
    auto encoder = std::make_shared<QualityRecorder>();
    BasicUnderTest controller;
    controller.initialize(params(encoder), experience(20, 80, 30));
    controller.setState(95, 5, 10, 12);
    controller.updateConfiguration(experience(20, 80, 30, false));
    EXPECT_EQ(encoder->qualities, std::vector<unsigned int>{80});
    EXPECT_DOUBLE_EQ(controller.currentQuality(), 80);
    EXPECT_FALSE(controller.refreshAutomationState());
}
