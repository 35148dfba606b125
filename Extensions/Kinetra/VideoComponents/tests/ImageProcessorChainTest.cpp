#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeSenderComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace KinetraTesting;
using Role = ImageProcessorRole;

// A processor kind of the given roles whose processors name themselves and report an output
// description of their own, so a chain shows who was made from whose output.
std::shared_ptr<FakeImageProcessorMetaData> processorKind(const std::string& name, ImageProcessorRoles roles)
{
    auto meta = std::make_shared<FakeImageProcessorMetaData>(name, 2, std::move(roles), bgraOutputs());
    meta->creator = [name](ImageProcessorConfig config, IPSourceInfo source) -> ImageProcessorPtr {
        IPSourceInfo output;
        output.hardwareDevice = opaqueHandle<const IHardwareDevice>();
        return std::make_shared<FakeImageProcessor>(name, std::move(config), std::move(source), output);
    };
    return meta;
}

struct Chain {
    std::shared_ptr<VideoComponentRegistry> registry;
    std::shared_ptr<VideoComponentBuilder> builder;
};

Chain chainOver(const std::vector<std::shared_ptr<FakeImageProcessorMetaData>>& kinds)
{
    auto registry = std::make_shared<VideoComponentRegistry>(nullptr, BuiltInComponents{});
    for (const auto& kind : kinds)
        registry->registerImageProcessor(kind);
    auto factory = std::make_shared<VideoComponentFactory>(registry);
    auto info = std::make_shared<VideoComponentInfo>(registry, factory);
    return {registry, std::make_shared<VideoComponentBuilder>(info, factory)};
}

ImageProcessorConfig bgraConfig()
{
    ImageProcessorConfig config;
    config.inputFormat = kBgraRaw;
    return config;
}

std::vector<std::string> names(const std::vector<ImageProcessorPtr>& chain)
{
    std::vector<std::string> out;
    for (const auto& processor : chain)
        out.push_back(std::static_pointer_cast<FakeImageProcessor>(processor)->label);
    return out;
}

std::string text(const ImageProcessorRoles& roles)
{
    std::ostringstream out;
    out << roles;
    return out.str();
}

struct ChainCase {
    const char* name;
    std::vector<std::pair<const char*, ImageProcessorRoles>> installed;
    ImageProcessorRoles wanted;
    // The chain's processor names, or the error's text.
    std::vector<std::string> chain;
    std::string error;
};

void PrintTo(const ChainCase& chainCase, std::ostream* out)
{
    *out << chainCase.name;
}

class ImageProcessorChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ImageProcessorChainTest, CoversTheRolesInOrder)
{
    const ChainCase& param = GetParam();
    std::vector<std::shared_ptr<FakeImageProcessorMetaData>> kinds;
    for (const auto& [name, roles] : param.installed)
        kinds.push_back(processorKind(name, roles));
    Chain chain = chainOver(kinds);
    if (!param.error.empty()) {
        EXPECT_EQ(FramesTesting::messageOf(
                      [&] { chain.builder->fillImageProcessorRoles(bgraConfig(), param.wanted, IPSourceInfo{}); }),
                  param.error);
        return;
    }
    EXPECT_EQ(names(chain.builder->fillImageProcessorRoles(bgraConfig(), param.wanted, IPSourceInfo{})), param.chain);
}

const std::pair<const char*, ImageProcessorRoles> kResizer{"Resizer", {Role::Resize}};
const std::pair<const char*, ImageProcessorRoles> kRotator{"Rotator", {Role::Rotate}};
const std::pair<const char*, ImageProcessorRoles> kDifferA{"DifferA", {Role::Differ}};
const std::pair<const char*, ImageProcessorRoles> kDifferB{"DifferB", {Role::Differ}};
const std::pair<const char*, ImageProcessorRoles> kModifierA{"ModifierA", {Role::Modify}};
const std::pair<const char*, ImageProcessorRoles> kModifierB{"ModifierB", {Role::Modify}};

INSTANTIATE_TEST_SUITE_P(
    RoleSets, ImageProcessorChainTest,
    ::testing::Values(ChainCase{"onePerRole",
                                {kResizer, kRotator, kDifferA, kDifferB},
                                {Role::Resize, Role::Rotate, Role::Differ},
                                {"Resizer", "Rotator", "DifferA"},
                                ""},
                      ChainCase{"oneForTwoRoles",
                                {kResizer, kRotator, {"ResizeRotate", {Role::Resize, Role::Rotate}}},
                                {Role::Resize, Role::Rotate},
                                {"ResizeRotate"},
                                ""},
                      ChainCase{"everyModifierThenOneDiffer",
                                {kResizer, kModifierA, kModifierB, kDifferA, kDifferB},
                                {Role::Modify, Role::Differ, Role::Resize},
                                {"Resizer", "ModifierA", "ModifierB", "DifferA"},
                                ""},
                      ChainCase{"oneModifierSplitByDropping",
                                {kModifierA, kDifferA},
                                {Role::Modify, Role::Differ},
                                {"ModifierA", "DifferA"},
                                ""},
                      ChainCase{"oneModifierThatAlsoDiffers",
                                {{"ModifyDiffer", {Role::Modify, Role::Differ}}, kDifferA},
                                {Role::Modify, Role::Differ},
                                {"ModifyDiffer"},
                                ""},
                      ChainCase{"noRolesNoProcessors", {}, {}, {}, ""},
                      ChainCase{"noRotator",
                                {kResizer, kDifferA},
                                {Role::Rotate},
                                {},
                                "Failed to find any image processors to fulfill the current roles"},
                      ChainCase{"noDiffer",
                                {kResizer, kRotator},
                                {Role::Differ},
                                {},
                                "No more roles to remove, there is no processor to do this thing"},
                      ChainCase{
                          "nothingInstalled",
                          {},
                          {Role::Resize},
                          {},
                          "VideoComponentBuilder::fillImageProcessorRoles - No installed processors to fulfill roles"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageProcessorChain, EachProcessorIsMadeFromThePreviousOutput)
{
    Chain chain = chainOver({processorKind("Resizer", {Role::Resize}), processorKind("Rotator", {Role::Rotate})});
    IPSourceInfo source;
    source.hardwareDevice = opaqueHandle<const IHardwareDevice>();
    const auto made = chain.builder->fillImageProcessorRoles(bgraConfig(), {Role::Resize, Role::Rotate}, source);
    ASSERT_EQ(made.size(), 2u);
    auto first = std::static_pointer_cast<FakeImageProcessor>(made[0]);
    auto second = std::static_pointer_cast<FakeImageProcessor>(made[1]);
    EXPECT_EQ(first->source.hardwareDevice, source.hardwareDevice);
    EXPECT_EQ(second->source.hardwareDevice, first->output.hardwareDevice);
    // Each is made for its own roles only; the rest of the configuration is passed on.
    EXPECT_EQ(text(first->config.roles), "[Resize|]");
    EXPECT_EQ(text(second->config.roles), "[Rotate|]");
    EXPECT_EQ(second->config.inputFormat, kBgraRaw);
}

TEST(ImageProcessorChain, AFailedCandidateIsLoggedAndTheNextTried)
{
    auto broken = processorKind("Broken", {Role::Resize});
    broken->creator = [](ImageProcessorConfig, IPSourceInfo) -> ImageProcessorPtr {
        throw Utilities::Exception("no scaler");
    };
    auto empty = processorKind("Empty", {Role::Resize});
    empty->creator = [](ImageProcessorConfig, IPSourceInfo) -> ImageProcessorPtr { return nullptr; };
    Chain chain = chainOver({broken, empty, processorKind("Resizer", {Role::Resize})});
    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(names(chain.builder->fillImageProcessorRoles(bgraConfig(), {Role::Resize}, IPSourceInfo{})),
              std::vector<std::string>{"Resizer"});
    EXPECT_EQ(log.linesWith("INFO  - Unable to create image processor: no scaler\n").size(), 1u);
    EXPECT_EQ(log.linesWith("Unable to create image processor: Empty created nothing").size(), 1u);
}

TEST(ImageProcessorChain, NoCreatableCandidateFailsTheWholeChain)
{
    auto broken = processorKind("Broken", {Role::Rotate});
    broken->creator = [](ImageProcessorConfig, IPSourceInfo) -> ImageProcessorPtr { throw std::runtime_error("x"); };
    Chain chain = chainOver({processorKind("Resizer", {Role::Resize}), broken});
    EXPECT_EQ(FramesTesting::messageOf([&] {
                  chain.builder->fillImageProcessorRoles(bgraConfig(), {Role::Resize, Role::Rotate}, IPSourceInfo{});
              }),
              "Failed to fulfill roles: [Rotate|]");
    EXPECT_EQ(FramesTesting::messageOf([&] {
                  chain.builder->createImageProcessors({{{Role::Resize, Role::Differ}, {}}}, bgraConfig(), {});
              }),
              "Failed to fulfill roles: [Resize|Differ|]");
}

TEST(ImageProcessorChain, ModifiersAreSplitOffOnlyWhenSeveralAreSupported)
{
    auto modifierA = processorKind("ModifierA", {Role::Modify});
    auto modifierB = processorKind("ModifierB", {Role::Modify, Role::Resize});
    Chain chain = chainOver({modifierA, modifierB});
    const std::vector<std::shared_ptr<ImageProcessorMetaData>> all{modifierA, modifierB};
    std::vector<std::string> segments;
    for (const auto& segment :
         chain.builder->segmentImageProcessorRoles({Role::Modify, Role::Differ, Role::Resize}, all))
        segments.push_back(text(segment));
    EXPECT_EQ(segments, (std::vector<std::string>{"[Resize|]", "[Modify|]", "[Differ|]"}));
    EXPECT_EQ(chain.builder->segmentImageProcessorRoles({Role::Modify}, all).size(), 1u);

    modifierB->supported = false;
    EXPECT_FALSE(chain.builder->areMultipleModifiersInstalled(all));
    const auto one = chain.builder->segmentImageProcessorRoles({Role::Modify, Role::Differ}, all);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(text(one[0]), "[Modify|Differ|]");
    EXPECT_EQ(text({}), "[]");
}

} // namespace
