/*
 * Checks how DisplayModel builds, looks up, notifies and destroys its components. The fakes write
 * each call as name.call into a shared ComponentJournal, and the tests compare its entries with
 * the install order. Components record their own destruction too, so a journal has to outlive the
 * model that uses it. The last test covers the fake session itself.
 */
#include "receiver/display/DisplayModel.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Receiver;
using namespace Receiver::Testing;

namespace {

// Must match the order in which fakeComponentMakers lists its makers. Life cycle calls follow it;
// destruction runs the other way.
const std::vector<std::string> kInstallOrder = {"render", "floor", "decoder", "resolution", "input", "tablet"};

// The view is only stored and handed back; the model never looks inside it.
DisplayView* someView()
{
    // Static, so that each call returns the same address and a stored view can be compared with a
    // new call. It points at an int, so nothing may use it as a real view.
    static int anchor;
    return reinterpret_cast<DisplayView*>(&anchor);
}

// The model is declared last and so destroyed first, while the journal its components write to
// still exists.
struct ModelFixture : ::testing::Test {
    FakeReceiverSession session;
    ComponentJournal journal;
    std::unique_ptr<DisplayModel> model = std::make_unique<DisplayModel>(session, fakeComponentMakers(&journal));
};

} // namespace

TEST_F(ModelFixture, HoldsOneComponentPerStateInterface)
{
    EXPECT_EQ(model->getComponentCount(), 6);
    // The casts to the concrete fakes show that each interface leads to its own component and not
    // just to some component.
    EXPECT_NE(dynamic_cast<FakeRenderState*>(&model->getComponent<IRenderState>()), nullptr);
    EXPECT_NE(dynamic_cast<FakeFloorControlState*>(&model->getComponent<IFloorControlState>()), nullptr);
    EXPECT_NE(dynamic_cast<FakeDecoderState*>(&model->getComponent<IDecoderState>()), nullptr);
    EXPECT_NE(dynamic_cast<FakeResolutionState*>(&model->getComponent<IResolutionState>()), nullptr);
    EXPECT_NE(dynamic_cast<FakeInputState*>(&model->getComponent<IInputState>()), nullptr);
    EXPECT_NE(dynamic_cast<FakeTabletState*>(&model->getComponent<ITabletState>()), nullptr);
    // The raw lookup by id answers the same object.
    EXPECT_EQ(model->getInternalComponent(componentId<IRenderState>()), &model->getComponent<IRenderState>());
    EXPECT_EQ(model->getComponent<IRenderState>().getParent(), model.get());
}

TEST_F(ModelFixture, UnknownIdsAndAMissingViewThrow)
{
    // A type local to this test, so no component can have been installed under its id.
    struct Unused {};
    try {
        model->getInternalComponent(componentId<Unused>());
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "DisplayModel::getComponent - Unknown component request.");
    }
    // A failed lookup must not leave an empty entry behind.
    EXPECT_EQ(model->getComponentCount(), 6);
    try {
        model->getView();
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "DisplayModel::getView - View not set yet");
    }
    model->initialize(someView());
    EXPECT_EQ(model->getView(), someView());
}

TEST_F(ModelFixture, LifeCycleCallsReachEveryComponentInInstallOrder)
{
    model->initialize(someView());
    model->onConnect();
    model->onDisconnect();
    EXPECT_EQ(journal.namesFor("initialize"), kInstallOrder);
    EXPECT_EQ(journal.namesFor("onConnect"), kInstallOrder);
    EXPECT_EQ(journal.namesFor("onDisconnect"), kInstallOrder);
    // Destroys the model while the journal is still there to be read. Components go in reverse
    // order, so a later one can still use those installed before it.
    model.reset();
    EXPECT_EQ(journal.namesFor("destroy"),
              (std::vector<std::string>{"tablet", "input", "resolution", "decoder", "floor", "render"}));
}

TEST_F(ModelFixture, ASecondConnectOnlyLogs)
{
    Utilities::Testing::LogCapture log;
    model->initialize(someView());
    model->onConnect();
    model->onConnect();
    // Six entries, not twelve: the second call stops before it reaches the components.
    EXPECT_EQ(journal.namesFor("onConnect").size(), 6u);
    const auto lines = log.linesWith("already connected");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DisplayModel::onConnect"), std::string::npos) << lines[0];
}

TEST_F(ModelFixture, InitializeWhileConnectedDisconnectsFirst)
{
    model->initialize(someView());
    model->onConnect();
    journal.clear();
    model->initialize(someView());
    std::vector<std::string> expected;
    // The call is the outer loop because all six components must be disconnected before the first
    // is initialised again: render.onDisconnect comes first and tablet.initialize last.
    for (const char* call : {"onDisconnect", "initialize"})
        for (const auto& name : kInstallOrder)
            expected.push_back(name + "." + call);
    EXPECT_EQ(journal.entries(), expected);
    // Back in the initialised state: a connect reaches the components again.
    journal.clear();
    model->onConnect();
    EXPECT_EQ(journal.namesFor("onConnect"), kInstallOrder);
}

TEST_F(ModelFixture, DisconnectReachesComponentsInAnyState)
{
    // Neither initialize nor onConnect came before this; unlike a second connect, a disconnect is
    // passed on regardless of state.
    model->onDisconnect();
    EXPECT_EQ(journal.namesFor("onDisconnect"), kInstallOrder);
}

TEST(DisplayModel, AFailingComponentReleasesTheOnesBuiltAndPassesOn)
{
    FakeReceiverSession session;
    ComponentJournal journal;
    auto makers = fakeComponentMakers(&journal);
    // Index 3 is the resolution maker, so render, floor and decoder exist when it throws, and
    // input and tablet are never made.
    makers[3] = [](IDisplaySession&, IDisplayModel*) -> IDisplayModelComponent* {
        throw std::runtime_error("resolution failed");
    };
    EXPECT_THROW(DisplayModel(session, makers), std::runtime_error);
    // A constructor that throws does not get its class's destructor run, yet the three finished
    // components must still be released, newest first.
    EXPECT_EQ(journal.namesFor("destroy"), (std::vector<std::string>{"decoder", "floor", "render"}));
}

TEST(DisplayModel, AComponentOfTheSameInterfaceReplacesTheEarlierOne)
{
    FakeReceiverSession session;
    ComponentJournal journal;
    // Both makers return the same interface and so share one id; the second takes the place of the
    // first.
    DisplayModel model(
        session, {[&](IDisplaySession&, IDisplayModel* m) { return new FakeTabletState(m, &journal, "first"); },
                  [&](IDisplaySession&, IDisplayModel* m) { return new FakeTabletState(m, &journal, "second"); }});
    EXPECT_EQ(model.getComponentCount(), 1);
    // Read while the model is alive, so the first component was destroyed on replacement and not
    // at the end.
    EXPECT_EQ(journal.namesFor("destroy"), (std::vector<std::string>{"first"}));
}

TEST(FakeReceiverSession, AnswersFromItsFieldsAndCountsCommands)
{
    FakeReceiverSession session;
    session.displayWidth = 2560;
    int width = 0, height = 0;
    session.getDisplayResolution(&width, &height);
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1080);
    session.pauseVideoStream();
    session.decrementNumImageRequests();
    EXPECT_EQ(session.pauses, 1);
    EXPECT_EQ(session.imageRequestDecrements, 1);
    int warnings = 0;
    // Connected without a context object, the lambda runs directly inside the emit, so the count
    // can be read right after the report.
    QObject::connect(&session, &IDisplaySession::signalConnectionWarning, [&](IDisplaySession&) { ++warnings; });
    session.reportConnectionWarning();
    EXPECT_EQ(warnings, 1);
}
