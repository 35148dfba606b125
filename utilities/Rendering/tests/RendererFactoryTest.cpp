#include "utilities/Rendering/RendererFactory.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/Rendering/RendererBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Utilities::Rendering;

namespace {

constexpr auto kOpenGL = OpenGLRendererType;
const auto kOther = static_cast<RendererTypes>(2);

// A second kind, to see the order between kinds; records whether it is asked to build.
class OtherBuilder : public RendererBuilder<QtOpenGLRenderer> {
public:
    OtherBuilder(std::string name, bool supported, int* destroyed = nullptr)
        : RendererBuilder(kOther, std::move(name), "Other"), m_supported(supported), m_destroyed(destroyed)
    {
    }
    ~OtherBuilder() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    bool isSupported() override { return m_supported; }

private:
    bool m_supported;
    int* m_destroyed;
};

struct PreferenceCase {
    const char* name;
    std::vector<std::string> preference;
    bool withOther;
    std::vector<RendererTypes> expected;
};

class RendererPreference : public ::testing::TestWithParam<PreferenceCase> {};

TEST_P(RendererPreference, NamedKindsComeFirstInPreferenceOrderThenEveryOtherSupportedOne)
{
    RendererFactory factory(false);
    if (GetParam().withOther)
        factory.registerType(new OtherBuilder("Bitmap", true));
    EXPECT_EQ(factory.getSupportedRenderers(GetParam().preference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RendererPreference,
    ::testing::Values(PreferenceCase{"Default", {"D3D", "OpenGL", "Bitmap"}, false, {kOpenGL}},
                      PreferenceCase{"Empty", {}, false, {kOpenGL}},
                      PreferenceCase{"UpperCaseGroup", {"OPENGL"}, false, {kOpenGL}},
                      PreferenceCase{"ByName", {"qtopenglrenderer"}, false, {kOpenGL}},
                      PreferenceCase{"PrefixIsNoMatch", {"Open", "GL"}, false, {kOpenGL}},
                      PreferenceCase{"TwiceNamed", {"OpenGL", "opengl", "QtOpenGLRenderer"}, false, {kOpenGL}},
                      PreferenceCase{"DefaultWithSecondKind", {"D3D", "OpenGL", "Bitmap"}, true, {kOpenGL, kOther}},
                      PreferenceCase{"SecondKindPreferred", {"Bitmap", "OpenGL"}, true, {kOther, kOpenGL}},
                      PreferenceCase{"AllInRegistrationOrder", {"all"}, true, {kOpenGL, kOther}},
                      PreferenceCase{"UnnamedGoLastInRegistrationOrder", {"nothing"}, true, {kOpenGL, kOther}}),
    [](const ::testing::TestParamInfo<PreferenceCase>& info) { return std::string(info.param.name); });

TEST(RendererFactory, AnUnsupportedKindIsNeverOffered)
{
    RendererFactory factory(false);
    factory.registerType(new OtherBuilder("Bitmap", false));
    EXPECT_EQ(factory.getSupportedRenderers({"Bitmap", "all"}), (std::vector<RendererTypes>{kOpenGL}));
}

TEST(RendererFactory, MakesTheOpenGLRendererAndRefusesUnknownKinds)
{
    RendererFactory factory(false);
    EXPECT_EQ(factory.getRendererList(), (std::vector<std::string>{"QtOpenGLRenderer"}));
    EXPECT_EQ(factory.getNameForType(kOpenGL), "QtOpenGLRenderer");
    EXPECT_NE(std::dynamic_pointer_cast<QtOpenGLRenderer>(factory.getRenderer(kOpenGL, nullptr)), nullptr);
    try {
        factory.getRenderer(kOther, nullptr);
        FAIL() << "an unknown kind was built";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "unknown renderer");
    }
    EXPECT_THROW(factory.getNameForType(kOther), std::out_of_range);
}

TEST(RendererFactory, ABuilderOfARegisteredKindReplacesAndFreesTheEarlierOne)
{
    int destroyed = 0;
    RendererFactory factory(false);
    factory.registerType(new OtherBuilder("First", true, &destroyed));
    factory.registerType(new OtherBuilder("Second", true, &destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(factory.getRendererList(), (std::vector<std::string>{"Second", "QtOpenGLRenderer"}))
        << "ascending kind order";
    EXPECT_EQ(factory.getSupportedRenderers({"all"}), (std::vector<RendererTypes>{kOpenGL, kOther}))
        << "the kind was registered twice but is offered once";
}

TEST(RendererFactory, LogsTheSupportTableAndTheCreationWithoutAMethodPart)
{
    RendererFactory factory(false);
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    factory.getSupportedRenderers({"D3D", "OpenGL", "Bitmap"});
    factory.getRenderer(kOpenGL, nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The text follows the level word at once.
    EXPECT_NE(lines[0].find("DEBUG - RendererFactory[QtOpenGLRenderer] is supported = true"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("DEBUG - RendererFactory::getRenderer - Creating Renderer: QtOpenGLRenderer"),
              std::string::npos)
        << lines[1];
}

} // namespace
