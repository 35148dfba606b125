#include "receiver/input/InputRouter.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/input/QtSyncPenEvent.h"
#include "receiver/input/TabletControllerStack.h"
#include "receiver/input/testing/RecordingControllers.h"
#include "receiver/input/testing/RecordingFacade.h"

#include <gtest/gtest.h>

namespace {

using namespace Receiver;
using Receiver::Testing::Trace;

class RecordingFilter : public InputSourceFilter {
public:
    RecordingFilter(Trace& trace, bool consumes)
        : InputSourceFilter(false, boost::posix_time::seconds(1)), m_trace(trace), m_consumes(consumes)
    {
    }
    bool inputEvent(InputEventPtr) override
    {
        m_trace.push_back("F.inputEvent");
        return m_consumes;
    }

private:
    Trace& m_trace;
    bool m_consumes;
};

enum class Path { General, Mouse, Wheel, Tablet, Pen, Sync, Toggle, FocusIn, FocusOut, ReleaseHeld };

struct RouteCase {
    const char* name;
    // The slots filled: F filter, M mouse stack, K keyboard, T tablet stack, P pen; lower case
    // for a controller that consumes what it is given.
    std::string filled;
    Path path;
    std::string trace;
    bool answer;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string joined(const Trace& trace)
{
    std::string out;
    for (const auto& entry : trace) {
        out += (out.empty() ? "" : ",") + entry;
    }
    return out;
}

class RoutingOrder : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RoutingOrder, OffersTheEventInOrder)
{
    const RouteCase& c = GetParam();
    Trace trace;
    const auto facade = std::make_shared<Receiver::Testing::RecordingFacade>();
    const auto router = InputRouter::create();
    auto has = [&](char slot) { return c.filled.find(slot) != std::string::npos; };
    auto consuming = [&](char slot) { return has(static_cast<char>(std::tolower(slot))); };
    auto present = [&](char slot) { return has(slot) || consuming(slot); };
    if (present('F')) {
        router->setInputSourceFilter(std::make_shared<RecordingFilter>(trace, consuming('F')));
    }
    if (present('M')) {
        router->setMouseControllerStack(std::make_shared<MouseControllerStack>(
            facade, std::make_shared<Receiver::Testing::RecordingMouseController>("M", trace, consuming('M'))));
    }
    if (present('K')) {
        router->setKeyboardController(
            std::make_shared<Receiver::Testing::RecordingKeyboardController>("K", trace, consuming('K')));
    }
    if (present('T')) {
        router->setTabletControllerStack(std::make_shared<TabletControllerStack>(
            facade, std::make_shared<Receiver::Testing::RecordingTabletController>("T", trace, consuming('T'))));
    }
    if (present('P')) {
        router->setPenController(
            std::make_shared<Receiver::Testing::RecordingPenController>("P", trace, consuming('P')));
    }

    InputEventPtr event = std::make_shared<InputEvent>(InputEvent::KeyDown);
    QtSyncPenEvent pen(nullptr, 0);
    bool answer = false;
    switch (c.path) {
    case Path::General:
        answer = router->inputEvent(event);
        break;
    case Path::Mouse:
        answer = router->mouseEvent(event);
        break;
    case Path::Wheel:
        answer = router->wheelEvent(event);
        break;
    case Path::Tablet:
        answer = router->tabletEvent(event);
        break;
    case Path::Pen:
        answer = router->penEvent(&pen);
        break;
    case Path::Sync:
        router->syncMouse(3, 4);
        break;
    case Path::Toggle:
        router->updateToggleStateEvent(nullptr);
        break;
    case Path::FocusIn:
        router->focusInEvent(nullptr);
        break;
    case Path::FocusOut:
        router->focusOutEvent(nullptr);
        break;
    case Path::ReleaseHeld:
        router->releaseHeldEvents(event);
        break;
    }
    EXPECT_EQ(joined(trace), c.trace);
    EXPECT_EQ(answer, c.answer);
    // Nothing reaches the session by itself: only controllers send.
    EXPECT_TRUE(facade->calls.empty());
}

const RouteCase routeCases[] = {
    {"NewRouterGeneralReachesNobody", "", Path::General, "", false},
    {"NewRouterMouseReachesNobody", "", Path::Mouse, "", false},
    {"NewRouterWheelReachesNobody", "", Path::Wheel, "", false},
    {"NewRouterTabletReachesNobody", "", Path::Tablet, "", false},
    {"NewRouterPenReachesNobody", "", Path::Pen, "", false},
    {"NewRouterSyncReachesNobody", "", Path::Sync, "", false},
    {"GeneralStopsAtAConsumingFilter", "fMK", Path::General, "F.inputEvent", true},
    {"GeneralPassesFilterAndMouseToKeyboard", "FMK", Path::General, "F.inputEvent,M.inputEvent,K.inputEvent", false},
    {"GeneralKeyboardAnswers", "FMk", Path::General, "F.inputEvent,M.inputEvent,K.inputEvent", true},
    {"GeneralStopsAtAConsumingMouse", "Fmk", Path::General, "F.inputEvent,M.inputEvent", true},
    {"GeneralWithAnEmptyKeyboardSlot", "FM", Path::General, "F.inputEvent,M.inputEvent", false},
    {"GeneralWithoutFilterStillAsksMouseAndKeyboard", "Mk", Path::General, "M.inputEvent,K.inputEvent", true},
    {"MouseNeedsTheFilter", "mK", Path::Mouse, "", false},
    {"MouseGoesToTheStackOnly", "Fmk", Path::Mouse, "M.mouseEvent", true},
    {"MouseLeftAloneIsNotOfferedFurther", "FMk", Path::Mouse, "M.mouseEvent", false},
    {"WheelNeedsNoFilter", "mk", Path::Wheel, "M.wheelEvent", true},
    {"TabletKeyboardFirstItsAnswerIgnored", "Fkt", Path::Tablet, "K.inputEvent,T.tabletEvent", true},
    {"TabletLeftAloneByTheStack", "FkT", Path::Tablet, "K.inputEvent,T.tabletEvent", false},
    {"TabletWithoutFilterOnlyTheKeyboardSeesIt", "kt", Path::Tablet, "K.inputEvent", false},
    {"PenGoesToThePenController", "Fmkp", Path::Pen, "P.event", true},
    {"SyncGoesToTheStack", "FMK", Path::Sync, "M.syncMouse 3 4", false},
    {"ToggleGoesToTheKeyboard", "FMK", Path::Toggle, "K.updateToggleStateEvent null", false},
    {"ToggleWithAnEmptyKeyboardSlotDoesNothing", "FM", Path::Toggle, "", false},
    {"FocusInGoesToTheKeyboard", "FMK", Path::FocusIn, "K.focusInEvent", false},
    {"FocusOutGoesToTheKeyboard", "FMK", Path::FocusOut, "K.focusOutEvent", false},
    {"ReleaseHeldGoesToTheKeyboard", "FMk", Path::ReleaseHeld, "K.inputEvent", false},
};

INSTANTIATE_TEST_SUITE_P(Table, RoutingOrder, ::testing::ValuesIn(routeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputRouter, StacksOfferEventsToTheirCurrentTop)
{
    Trace trace;
    const auto facade = std::make_shared<Receiver::Testing::RecordingFacade>();
    const auto router = InputRouter::create();
    router->setInputSourceFilter(InputSourceFilter::create(false, boost::posix_time::seconds(1)));
    const auto mouse = std::make_shared<MouseControllerStack>(
        facade, std::make_shared<Receiver::Testing::RecordingMouseController>("A", trace));
    router->setMouseControllerStack(mouse);
    const auto event = std::make_shared<InputEvent>(InputEvent::MouseMove);

    router->mouseEvent(event);
    mouse->push(std::make_shared<Receiver::Testing::RecordingMouseController>("G", trace, true));
    EXPECT_TRUE(router->mouseEvent(event));
    mouse->pop();
    router->wheelEvent(event);
    EXPECT_EQ(joined(trace), "A.mouseEvent,G.mouseEvent,A.wheelEvent");
}

TEST(InputRouter, ReplacingAControllerWhileItRoutesLetsItFinish)
{
    Trace trace;
    const auto router = InputRouter::create();
    // A keyboard controller that takes itself out of the router while it handles an event: the
    // router's copy keeps it alive until it returns.
    class SelfReplacing : public Receiver::Testing::RecordingKeyboardController {
    public:
        SelfReplacing(Trace& trace, std::shared_ptr<InputRouter> router)
            : RecordingKeyboardController("K", trace, true), m_router(std::move(router))
        {
        }
        bool inputEvent(InputEventPtr event) override
        {
            m_router->setKeyboardController(nullptr);
            return RecordingKeyboardController::inputEvent(std::move(event));
        }

    private:
        std::shared_ptr<InputRouter> m_router;
    };
    router->setKeyboardController(std::make_shared<SelfReplacing>(trace, router));
    InputEventPtr event = std::make_shared<InputEvent>(InputEvent::KeyDown);
    EXPECT_TRUE(router->inputEvent(event));
    EXPECT_FALSE(router->inputEvent(event));
    EXPECT_EQ(joined(trace), "K.inputEvent");
}

TEST(InputSourceFilter, KeepsItsSettingsAndNeverConsumes)
{
    const auto filter = InputSourceFilter::create(true, boost::posix_time::microseconds(1000000));
    EXPECT_TRUE(filter->isTouchNoDelayMode());
    EXPECT_EQ(filter->switchDelay(), boost::posix_time::seconds(1));
    EXPECT_FALSE(filter->inputEvent(std::make_shared<InputEvent>(InputEvent::Touch)));
    EXPECT_TRUE(filter->isMouseEventAllowed());
}

} // namespace
