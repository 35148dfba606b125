// The render state with the real compositor and renderer factory, and a renderer without a
// screen: the renderer chosen from the preference, the compositor's callbacks reaching the
// resolution state, the local cursor, the connection statistics and the overlays, the scale clamp
// and the desired view size as tables, the view set-up, and a compositor that outlives its state.
#include "receiver/display/RenderState.h"

#include "receiver/display/ColorizerOverlay.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/view/testing/CursorSlotView.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/Rendering/RendererFactory.h"
#include "utilities/Rendering/ThreadedSingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"
#include "utilities/Statistics/ConnectionStatisticsProvider.h"
#include "utilities/Statistics/NullDataTracker.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace Receiver {
namespace Testing {
namespace {

using Utilities::Rendering::RendererTypes;
using Utilities::Rendering::Testing::RecordingRenderer;

// A renderer kind of the tests' own: hands out the given renderer, or throws.
class TestBuilder : public Utilities::Rendering::IRendererBuilder {
public:
    // The type arrives as a number and is cast, so a test can keep builders apart as 1 and 2
    // without a named renderer kind. A null renderer stands for a device that fails on creation,
    // while supported = false stands for a kind that cannot be used at all; the render state
    // treats the two differently.
    TestBuilder(int type, std::string name, std::shared_ptr<Utilities::Rendering::IRenderer> renderer,
                bool supported = true)
        : m_type(static_cast<RendererTypes>(type)), m_name(std::move(name)), m_renderer(std::move(renderer)),
          m_supported(supported)
    {
    }
    // Every call returns the same shared renderer, so a test can inspect the very object the
    // render state works with. The statistics are ignored.
    std::shared_ptr<Utilities::Rendering::IRenderer> create(std::shared_ptr<Utilities::Statistics>) const override
    {
        if (!m_renderer)
            throw std::runtime_error(m_name + " has no device");
        return m_renderer;
    }
    bool isSupported() override { return m_supported; }
    RendererTypes getType() const override { return m_type; }
    // Only a whole match counts: the text "Broken Recording" as one piece belongs to neither the
    // Broken nor the Recording builder.
    bool belongsTo(const std::string& text) override { return text == "All" || text == m_name; }
    std::string getName() const override { return m_name; }
    std::string getGroup() const override { return m_name; }

private:
    RendererTypes m_type;
    std::string m_name;
    std::shared_ptr<Utilities::Rendering::IRenderer> m_renderer;
    bool m_supported;
};

// Keeps the reported areas and completions instead of drawing them, so no factory or surface is
// needed. The active flag is still that of the base class.
class RecordingColorizer : public ColorizerOverlay {
public:
    void addModify(unsigned x, unsigned y, unsigned w, unsigned h) override
    {
        // Position and size are turned into edges, to compare directly with the areas given to
        // changedFrame(): x 32, y 48, w 32, h 16 becomes {32, 48, 64, 64}.
        modified.push_back(
            {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)});
    }
    void reportChangesComplete() override { ++completions; }
    std::vector<Utilities::Geometry::Rectangle> modified;
    int completions = 0;
};

// Counts marks instead of keeping times, which lets a test tell one mark from two.
class MarkCountingTracker : public Utilities::NullDataTracker {
public:
    void markTime() override { ++marks; }
    std::string getId() const override { return "FirstImageUpdate"; }
    int marks = 0;
};

// Makes a frame whose pixels are never written, since these tests look at its size and its list of
// changes. Areas are given as edges, but addDirty() takes position and size, so {32, 48, 64, 64}
// is passed as 32, 48, 32, 16.
IVideoFramePtr changedFrame(int width, int height, const std::vector<Utilities::Geometry::Rectangle>& areas)
{
    IVideoFramePtr frame = MediaFactory::createMedia(
        MediaId::RawMedia,
        createFrameInfo(static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                        MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)),
        nullptr);
    // Changes are kept in a block map, not as exact rectangles. The tests keep their areas on
    // multiples of 16 and expect them back unchanged; other edges may not come back as given.
    frame->setChangeTracker(
        std::make_shared<BlockmapChangeTracker>(width, height, FrameOrientation::Default, Resolution16));
    for (const auto& area : areas)
        frame->changeTracker()->addDirty(area.left, area.top, area.width(), area.height());
    return frame;
}

// Sets only the frame and its rectangle. The source id keeps its default, the same as in the
// SourceInfo objects that tests configure without an id.
ScreenInfo screen(const IVideoFramePtr& frame, const Utilities::Geometry::Rectangle& rect)
{
    ScreenInfo info;
    info.frame = VideoPoolCheckout(frame, {});
    info.source.rect = rect;
    return info;
}

class RenderStateTest : public ::testing::Test {
protected:
    // The settings must be in the global accessor before build(), because the renderer is chosen
    // from them while the model is being constructed.
    void SetUp() override
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane",
            std::initializer_list<PropertyInfo>{settingInfo("Experience.PreferredRenderer", "Recording"),
                                                settingInfo("Experience.Renderer.Vsync", "1"),
                                                settingInfo("Experience.Renderer.Compositor.MaxRenderRate", "500")});
        PropertiesGlobalAccessor::Initialize(m_properties);
    }
    void TearDown() override
    {
        // The model goes first, so that its components never outlive the global settings. Where a
        // test has already reset it, this does nothing.
        model.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // A display model whose render state is the real one over the factory; the rest are fakes.
    void build(std::function<void(Utilities::Rendering::RendererFactory&)> registerBuilders = nullptr)
    {
        // Entry 0 is the maker of the render state, and it alone is replaced. If the order of the
        // makers changes, this index has to change with it.
        auto makers = fakeComponentMakers(&journal);
        makers[0] = [this, registerBuilders](IDisplaySession& s, IDisplayModel* m) -> IDisplayModelComponent* {
            auto factory = std::make_unique<Utilities::Rendering::RendererFactory>(false);
            if (registerBuilders)
                registerBuilders(*factory);
            else
                factory->registerType(new TestBuilder(1, "Recording", renderer));
            return new RenderState(s, m, std::move(factory));
        };
        // When a component's constructor throws, the exception leaves here and model stays null,
        // as the test without a supported renderer checks.
        model = std::make_unique<DisplayModel>(session, makers);
    }
    // A cast to a reference throws std::bad_cast on the wrong type, so a misplaced maker fails at
    // once instead of yielding a null pointer. The resolution accessor below works the same way.
    RenderState& state() { return dynamic_cast<RenderState&>(model->getComponent<IRenderState>()); }
    FakeResolutionState& resolution()
    {
        return dynamic_cast<FakeResolutionState&>(model->getComponent<IResolutionState>());
    }
    // A new renderer preference has to be set before build(). The vsync setting is read again by
    // each initialize(), so it can also change between two set-ups.
    void set(const char* key, const char* value)
    {
        m_properties->setPropertyValue(key, value, Utilities::IProperty::CODE);
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    FakeReceiverSession session;
    ComponentJournal journal;
    // Shared with the builder and held by the fixture, so its records can still be read after the
    // model is gone.
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    // Declared last and so destroyed first, before the session and the journal that its components
    // refer to.
    std::unique_ptr<DisplayModel> model;
};

TEST_F(RenderStateTest, PreferredRendererIsCreatedAndTheCompositorDrivesIt)
{
    build();
    EXPECT_EQ(state().getRenderer(), renderer);
    ASSERT_NE(state().getCompositor(), nullptr);
    // No cursor exists after construction alone; it arrives when initialize() is given a view.
    EXPECT_EQ(state().localCursor(), nullptr);
    EXPECT_EQ(state().getCompositor()->cursor(), nullptr);
    EXPECT_TRUE(state().isGlobalImageUpdatesEnabled());
    state().setGlobalImageUpdatesEnabled(false);
    EXPECT_FALSE(state().isGlobalImageUpdatesEnabled());
}

TEST_F(RenderStateTest, FirstRendererThatFailsIsLoggedAndTheNextTaken)
{
    set("Experience.PreferredRenderer", "Broken Recording");
    // Capture has to start before build(), since the failure is logged during construction.
    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    build([this](Utilities::Rendering::RendererFactory& factory) {
        factory.registerType(new TestBuilder(1, "Broken", nullptr));
        factory.registerType(new TestBuilder(2, "Recording", renderer));
    });
    EXPECT_EQ(state().getRenderer(), renderer);
    const auto lines = log.linesWith("Unable to create renderer: ");
    // Exactly one line: the renderer that works must not be reported as well. The reason in the
    // line is the text of the exception thrown by TestBuilder.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unable to create renderer: Broken, reason: Broken has no device"), std::string::npos);
}

TEST_F(RenderStateTest, UnknownPreferenceStillGetsTheOpenGLRenderer)
{
    set("Experience.PreferredRenderer", "D3D Bitmap");
    // The empty function registers nothing. Passing no function would make build() register the
    // Recording builder, and the fallback would not be tested on its own.
    build([](Utilities::Rendering::RendererFactory&) {});
    EXPECT_NE(std::dynamic_pointer_cast<Utilities::Rendering::QtOpenGLRenderer>(state().getRenderer()), nullptr);
}

TEST_F(RenderStateTest, NoSupportedRendererFailsTheModel)
{
    try {
        build([](Utilities::Rendering::RendererFactory& factory) {
            // This builder takes the OpenGL type, so the fallback seen in the previous test cannot
            // step in, and being unsupported it leaves no candidate. That ends construction with
            // an exception.
            factory.registerType(new TestBuilder(Utilities::Rendering::OpenGLRendererType, "OpenGL", nullptr, false));
        });
        FAIL() << "built";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "InternalError No Renderer to create, contact Tavix Support");
    }
    EXPECT_EQ(model, nullptr);
}

TEST_F(RenderStateTest, WithoutAnyRendererTheStateGoesOnQuietly)
{
    build([](Utilities::Rendering::RendererFactory& factory) {
        // Unlike the unsupported builder above, this one claims support and fails only in
        // create(). Construction then succeeds, and the state has to work with a null renderer.
        factory.registerType(new TestBuilder(Utilities::Rendering::OpenGLRendererType, "OpenGL", nullptr));
    });
    EXPECT_EQ(state().getRenderer(), nullptr);
    ASSERT_NE(state().getCompositor(), nullptr);
    int viewPortSignals = 0;
    QObject::connect(&state(), &IRenderState::signalUpdateViewPort, [&] { ++viewPortSignals; });
    state().setScaleFactor(2.0);
    state().setScaleMode(Utilities::Rendering::ScaleToWindow);
    state().setVSync(true);
    // The setters have nothing to pass their values to, so no update of the viewport may be
    // requested either.
    EXPECT_EQ(viewPortSignals, 0);
    EXPECT_FALSE(state().installOverlay("Colorizer", std::make_shared<ColorizerOverlay>()));
    const Utilities::Rendering::Quad quad = state().getViewportQuad();
    EXPECT_EQ(quad.width(), 0.0f);
    // Without a renderer there is no mode or factor, and each side is the larger of window and
    // minimum: max(1000, 1200) = 1200 and max(800, 600) = 800.
    EXPECT_EQ(state().calculateDesiredViewSize(QSize(1200, 600), QSize(1000, 800)), QSize(1200, 800));
    // Frames of the extension are dropped with a logged reason, not dereferenced.
    auto compositor = state().getCompositor();
    compositor->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    CursorSlotView view;
    model->initialize(&view);
    // The local cursor depends on the view, not on a renderer, so it is created here too.
    EXPECT_NE(state().localCursor(), nullptr);
}

struct ClampCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    double factor;
    float given;
};

// RenderStateTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ScaleClampTest : public RenderStateTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ScaleClampTest, FactorIsClampedAndTheViewportAskedToUpdateOnce)
{
    build();
    int viewPortSignals = 0;
    QObject::connect(&state(), &IRenderState::signalUpdateViewPort, [&] { ++viewPortSignals; });
    state().setScaleFactor(GetParam().factor);
    EXPECT_FLOAT_EQ(renderer->scaleFactor, GetParam().given);
    // One signal is due in each case, whether the factor was clamped or passed on as given.
    EXPECT_EQ(viewPortSignals, 1);
}

// The range is 0.1 to 4.0 with both ends allowed. Infinity goes to the upper end and -3.0 to the
// lower. NaN compares false with both bounds, so the way the comparisons are written decides its
// fate; the expected result is 0.1, never a NaN reaching the renderer.
INSTANTIATE_TEST_SUITE_P(Factors, ScaleClampTest,
                         ::testing::Values(ClampCase{"AboveTheRange", 10.0, 4.0f},
                                           ClampCase{"BelowTheRange", 0.01, 0.1f}, ClampCase{"Inside", 1.5, 1.5f},
                                           ClampCase{"UpperBound", 4.0, 4.0f}, ClampCase{"LowerBound", 0.1, 0.1f},
                                           ClampCase{"Negative", -3.0, 0.1f},
                                           ClampCase{"NotANumber", std::nan(""), 0.1f},
                                           ClampCase{"Infinite", std::numeric_limits<double>::infinity(), 4.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ViewSizeCase {
    const char* name;
    // Kept as int so that a value such as 7, which the table treats as any other mode, can be
    // passed and cast.
    int mode;
    float factor;
    QSize remote;
    QSize minimum;
    QSize window;
    QSize expected;
};

class DesiredViewSizeTest : public RenderStateTest, public ::testing::WithParamInterface<ViewSizeCase> {};

// The inputs are written straight into the recording renderer and the fake resolution state,
// without setScaleFactor(), so the result depends only on the calculation. In mode 0 the window
// plays no part: 1920 by 1200 at 0.5 gives 960 by 600.
TEST_P(DesiredViewSizeTest, ModeFactorAndMinimumGiveTheSize)
{
    build();
    renderer->scaleMode = static_cast<Utilities::Rendering::ScaleMode>(GetParam().mode);
    renderer->scaleFactor = GetParam().factor;
    resolution().resolution = GetParam().remote;
    EXPECT_EQ(state().calculateDesiredViewSize(GetParam().minimum, GetParam().window), GetParam().expected);
}

// In the aspect cases the remote shape is fitted into the window and cut to whole pixels before
// the factor applies: 1000 * 1080 / 1920 = 562.5 becomes 562, and doubled 1124, not 1125. In a
// window of 2000 by 500 the height limits, and 888.9 becomes 888. A remote size of zero would mean
// dividing by zero, so the window is used as it is. Mode 0 rounds halves up, 1501.5 to 1502 and
// 4.5 to 5, and a product beyond the int range stops at its maximum.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DesiredViewSizeTest,
    ::testing::Values(ViewSizeCase{"WindowAtOne", 1, 1.0f, {1920, 1080}, {0, 0}, {1000, 800}, {1000, 800}},
                      ViewSizeCase{"WindowBelowMinimum", 1, 1.0f, {1920, 1080}, {1200, 600}, {1000, 800}, {1200, 800}},
                      ViewSizeCase{"AspectWiderRemote", 2, 2.0f, {1920, 1080}, {0, 0}, {1000, 1000}, {2000, 1124}},
                      ViewSizeCase{"AspectNarrowerRemote", 2, 1.0f, {1920, 1080}, {0, 0}, {2000, 500}, {888, 500}},
                      ViewSizeCase{"AspectForAnyOtherMode", 7, 1.0f, {1920, 1080}, {0, 0}, {1000, 1000}, {1000, 562}},
                      ViewSizeCase{"AspectWithoutRemoteArea", 2, 1.0f, {0, 0}, {0, 0}, {1000, 700}, {1000, 700}},
                      ViewSizeCase{"RemoteAtHalf", 0, 0.5f, {1920, 1200}, {0, 0}, {10, 10}, {960, 600}},
                      ViewSizeCase{"HalfGoesUp", 0, 1.5f, {1001, 3}, {0, 0}, {10, 10}, {1502, 5}},
                      ViewSizeCase{"HugeFactorStaysInRange",
                                   0,
                                   4.0f,
                                   {std::numeric_limits<int>::max(), 10},
                                   {0, 0},
                                   {1, 1},
                                   {std::numeric_limits<int>::max(), 40}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderStateTest, ConfiguredSceneSetsTheResolutionWithoutResizingTheSurface)
{
    build();
    std::vector<QSize> modified;
    // Collects each reported size. The list is later compared as a whole, so a repeated signal for
    // the same scene would fail the test as well.
    QObject::connect(&resolution(), &IResolutionState::signalResolutionModified,
                     [&](int w, int h) { modified.emplace_back(w, h); });
    SourceInfo only;
    only.rect = {0, 0, 2560, 1440};
    state().getCompositor()->configureScene({only});
    EXPECT_EQ(resolution().resolution, QSize(2560, 1440));
    EXPECT_EQ(modified, std::vector<QSize>{QSize(2560, 1440)});
    // The size in these getters follows from the scene alone; no frame has been composed yet.
    EXPECT_EQ(state().getRemoteDisplayWidth(), 2560u);
    EXPECT_EQ(state().getRemoteDisplayHeight(), 1440u);
}

TEST_F(RenderStateTest, ComposedFramesCountAndReachTheColorizer)
{
    // Set before build() so that the provider is there from the moment the render state is
    // constructed.
    session.statistics = std::make_shared<Utilities::ConnectionStatisticsProvider>();
    build();
    auto colorizer = std::make_shared<RecordingColorizer>();
    ASSERT_TRUE(state().installOverlay("Colorizer", colorizer));
    // An id can be taken only once. The second call is refused even though it passes the same
    // overlay.
    EXPECT_FALSE(state().installOverlay("Colorizer", colorizer));
    // The qualified name calls Overlay's own version directly and passes over any override in a
    // derived class, so just the plain activation takes place.
    colorizer->Overlay::setActive(true);
    auto compositor = state().getCompositor();
    compositor->composite(screen(changedFrame(64, 64, {{0, 0, 16, 16}, {32, 48, 64, 64}}), {0, 0, 64, 64}));
    EXPECT_EQ(session.statistics->getNumFramebufferUpdates(), 1);
    EXPECT_EQ(colorizer->modified, (std::vector<Utilities::Geometry::Rectangle>{{0, 0, 16, 16}, {32, 48, 64, 64}}));
    EXPECT_EQ(colorizer->completions, 1);

    colorizer->Overlay::setActive(false);
    // Statistics and overlay are independent: the frame still raises the update count to 2, while
    // the inactive colorizer is told nothing and its completions stay at 1.
    compositor->composite(screen(changedFrame(64, 64, {{0, 0, 16, 16}}), {0, 0, 64, 64}));
    EXPECT_EQ(session.statistics->getNumFramebufferUpdates(), 2);
    EXPECT_EQ(colorizer->completions, 1);
}

TEST_F(RenderStateTest, FirstImageMarksTheConnectionTimeOnceAndEndsConnecting)
{
    build();
    const Utilities::StatisticsPtr root = Utilities::StatisticsAccessor::instance("Root")->root();
    // The node's path contains the session id, so the tracker must hang below the id of this very
    // session to be found.
    const std::string path =
        Utilities::Statistics::makePath({"Connection", std::to_string(session.id), "ConnectionTime"});
    auto node = root->addChild(path);
    auto tracker = std::make_shared<MarkCountingTracker>();
    node->addDataTracker(tracker);
    auto connecting = std::make_shared<Utilities::Rendering::Overlay>();
    ASSERT_TRUE(state().installOverlay("Connecting", connecting));
    auto compositor = state().getCompositor();

    // Inactive: the tree is not touched.
    compositor->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    // The Connecting overlay acts as the switch: while it is inactive, a frame does not count as
    // the first image and the tracker is left alone.
    EXPECT_EQ(tracker->marks, 0);

    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    connecting->setActive(true);
    // This frame marks the time and switches the overlay off. The next one finds it inactive,
    // which is what keeps the count at 1.
    compositor->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    compositor->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    EXPECT_EQ(tracker->marks, 1);
    EXPECT_FALSE(connecting->isActive());
    EXPECT_TRUE(log.anyLineHolds("Time to first image update :"));
    // The tree is reached through a global accessor and outlasts the fixture, so the branch is
    // removed to keep this tracker out of later tests.
    root->removeChild("Connection");
}

TEST_F(RenderStateTest, FirstImageWithoutTheConnectionTrackerStillEndsConnecting)
{
    build();
    const Utilities::StatisticsPtr root = Utilities::StatisticsAccessor::instance("Root")->root();
    // The node exists but holds no tracker, so looking one up finds nothing. That must neither
    // stop the overlay from being switched off nor keep the frame from the renderer.
    root->addChild(Utilities::Statistics::makePath({"Connection", std::to_string(session.id), "ConnectionTime"}));
    auto connecting = std::make_shared<Utilities::Rendering::Overlay>();
    ASSERT_TRUE(state().installOverlay("Connecting", connecting));
    connecting->setActive(true);
    state().getCompositor()->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    EXPECT_FALSE(connecting->isActive());
    EXPECT_EQ(renderer->handOvers(), 1u);
    root->removeChild("Connection");
}

TEST_F(RenderStateTest, InitializeAttachesTheViewAndHandsTheCursorToTheCompositor)
{
    build();
    CursorSlotView view;
    model->initialize(&view);
    // The "1" from SetUp reaches the renderer when the view is attached.
    EXPECT_TRUE(renderer->vSync);
    const std::shared_ptr<LocalCursor> first = state().localCursor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(state().getCompositor()->cursor(), first);
    emit first->positionChanged();
    // The signal of the cursor has to arrive at the view, which counts the calls.
    EXPECT_EQ(view.cursorPositionCalls.load(), 1);

    // A second set-up replaces the cursor; only the new one is connected.
    set("Experience.Renderer.Vsync", "0");
    model->initialize(&view);
    const std::shared_ptr<LocalCursor> second = state().localCursor();
    // Holding the first cursor in a local pointer keeps its address in use, so the two cannot
    // compare equal by chance.
    EXPECT_NE(second, first);
    EXPECT_EQ(state().getCompositor()->cursor(), second);
    EXPECT_FALSE(renderer->vSync);
    emit second->positionChanged();
    // The count goes from 1 to 2, so the new cursor is connected once and not twice.
    EXPECT_EQ(view.cursorPositionCalls.load(), 2);
}

TEST_F(RenderStateTest, DisconnectResetsTheComposedScene)
{
    build();
    SourceInfo left, right;
    // The second source needs its own id, as both would otherwise carry the default one. The
    // rectangles lie side by side and form a scene of 128 by 32.
    right.id = 1;
    left.rect = {0, 0, 64, 32};
    right.rect = {64, 0, 128, 32};
    // ICompositor is cast to the concrete class to reach isRunning().
    auto compositor =
        std::dynamic_pointer_cast<Utilities::Rendering::ThreadedSingleOutputCompositor>(state().getCompositor());
    ASSERT_NE(compositor, nullptr);
    compositor->configureScene({left, right});
    // Checked before the disconnect as well, since the later EXPECT_FALSE would mean nothing for a
    // compositor that had never run.
    EXPECT_TRUE(compositor->isRunning());
    model->onDisconnect();
    EXPECT_FALSE(compositor->isRunning());
}

TEST_F(RenderStateTest, CompositorKeptByTheExtensionOutlivesTheState)
{
    build();
    CursorSlotView view;
    model->initialize(&view);
    // This extra owner keeps the compositor alive when the model and its render state are
    // destroyed on the next line.
    std::shared_ptr<ICompositor> kept = state().getCompositor();
    model.reset();
    // The state takes its cursor out of the compositor as it goes, so nothing tied to the old view
    // stays behind.
    EXPECT_EQ(kept->cursor(), nullptr);
    // The callbacks find the state gone and do nothing; the renderer still takes the frame.
    SourceInfo only;
    only.rect = {0, 0, 32, 32};
    kept->configureScene({only});
    kept->composite(screen(changedFrame(32, 32, {{0, 0, 16, 16}}), {0, 0, 32, 32}));
    // Exactly one hand-over: configuring the scene passes nothing to the renderer, and the frame
    // arrives although the state is gone.
    EXPECT_EQ(renderer->handOvers(), 1u);
}

} // namespace
} // namespace Testing
} // namespace Receiver
