/*
 * Checks how GestureNotificationController turns gesture ids into names and asks the registered
 * gesture mapping about them, and how actions compare for equality. A fake mapping is put into the
 * registry for the fixture tests and records the names it is asked for, which makes the id table
 * visible from outside. The registry is shared by the whole process, so tests that fill it clear
 * it at the end, and the test without a mapping depends on that.
 */
#include "receiver/gestures/IGestureActionMapping.h"
#include "receiver/input/GestureNotificationController.h"

#include "crestal/CrestalRegistry.h"
#include "crestal/RegistryNotFoundException.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Receiver;

// The gesture-to-action model under its registry name, with the mappings a test gives it.
class FakeGestureMapping : public Crestal::CrestalObjectT<FakeGestureMapping>, public IGestureActionMapping {
public:
    Action getMappedAction(const Gesture& gesture) const override
    {
        const auto it = actions.find(gesture.Name);
        // Lookup uses the gesture's name alone, not its type or finger count. A name without an
        // entry gives the empty action, which the controller treats as not mapped.
        return it != actions.end() ? it->second : Action{EMPTY_ACTION_NAME, false, EMPTY_EVENT_SEQUENCE};
    }
    Gesture getGesture(const std::string& name) const override
    {
        // The name is noted before the search, so lookups that find nothing are recorded as well.
        askedFor.push_back(name);
        const auto it = gestures.find(name);
        return it != gestures.end() ? it->second : Gesture{};
    }

    std::map<std::string, Action> actions;
    std::map<std::string, Gesture> gestures;
    // Mutable because getGesture is const but still has to record the name.
    mutable std::vector<std::string> askedFor;
    static std::string m_crestalName;
};

std::string FakeGestureMapping::m_crestalName = GestureActionMappingName;

class GestureNotification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry takes over the raw pointer. A second create under a name already in use
        // returns the existing object, as the registry test below shows for the controller, so a
        // mapping left from an earlier test would be used here in place of the new one.
        m_mapping = FakeGestureMapping::create(new FakeGestureMapping());
        m_mapping->actions["2-Finger Tap"] = Action{"Right click", false, {{1, "Down"}, {1, "Up"}}};
        // The "Swype" spelling is the stored key for this gesture, and a lookup with the usual
        // spelling would miss it.
        m_mapping->gestures["1-Finger SwypeAny"] = Gesture{"1-Finger SwypeAny", "Swipe", 1};
    }
    void TearDown() override { Crestal::CrestalRegistry::instance()->clear(); }

    std::shared_ptr<FakeGestureMapping> m_mapping;
    // Constructed before SetUp registers the mapping, which works because the controller looks the
    // mapping up when asked and not in its constructor.
    GestureNotificationController m_controller;
};

TEST_F(GestureNotification, MappedGesturesAreTheOnesWithAnAction)
{
    EXPECT_TRUE(m_controller.isGestureMapped(Gesture{"2-Finger Tap", "Tap", 2}));
    EXPECT_FALSE(m_controller.isGestureMapped(Gesture{"3-Finger Tap", "Tap", 3}));
    EXPECT_TRUE(m_controller.isValidGesture(Gesture{"2-Finger Tap", "Tap", 2}));
    // A nameless gesture is never valid, whatever the mapping holds for it.
    m_mapping->actions[""] = Action{"Anything", true, {}};
    // The default gesture has an empty name, so without the name check it would match the action
    // just stored.
    EXPECT_FALSE(m_controller.isValidGesture(Gesture{}));
}

// Every id's stored name, written out rather than built the way the table is built, so that a
// wrong count, order or spelling in the table shows.
const char* const kGestureNames[] = {
    "1-Finger Tap",      "2-Finger Tap",       "3-Finger Tap",        "4-Finger Tap",     "1-Finger Pan",
    "2-Finger Pan",      "3-Finger Pan",       "4-Finger Pan",        "1-Finger Press",   "2-Finger Press",
    "3-Finger Press",    "4-Finger Press",     "1-Finger Drag",       "2-Finger Drag",    "3-Finger Drag",
    "4-Finger Drag",     "1-Finger SwipeLeft", "1-Finger SwipeRight", "1-Finger SwipeUp", "1-Finger SwipeDown",
    "1-Finger SwypeAny", "2-Finger SwipeLeft", "2-Finger SwipeRight", "2-Finger SwipeUp", "2-Finger SwipeDown",
    "2-Finger SwipeAny", "3-Finger SwipeLeft", "3-Finger SwipeRight", "3-Finger SwipeUp", "3-Finger SwipeDown",
    "3-Finger SwipeAny", "4-Finger SwipeLeft", "4-Finger SwipeRight", "4-Finger SwipeUp", "4-Finger SwipeDown",
    "4-Finger SwipeAny",
};

TEST_F(GestureNotification, IdsAreLookedUpByTheirStoredNames)
{
    // Stops the build when an id is added without a name: the list has 36 names, so the last id
    // has to be 35.
    static_assert(std::size(kGestureNames) == FourFingerSwipeAny + 1, "one name per gesture id");
    // The returned gestures are dropped, since the test is about the names the fake was asked for
    // and their order.
    for (int id = OneFingerTap; id <= FourFingerSwipeAny; ++id)
        m_controller.gestureFromGestureId(static_cast<GestureId>(id));
    EXPECT_EQ(m_mapping->askedFor, std::vector<std::string>(std::begin(kGestureNames), std::end(kGestureNames)));
}

TEST_F(GestureNotification, LookupsReturnTheMappingsGestureAndNoneForAnUnknownId)
{
    EXPECT_EQ(m_controller.gestureFromGestureId(OneFingerSwipeAny).Type, "Swipe");
    // The fake holds no gesture under this name, so its empty default comes back.
    EXPECT_EQ(m_controller.gestureFromGestureId(OneFingerTap).Name, "");
    // Removes the two lookups above, so that the last check sees just the one for the unknown id.
    m_mapping->askedFor.clear();
    // 99 lies beyond the last id, 35. The controller still asks the mapping, once and with an
    // empty name.
    const Gesture unknown = m_controller.gestureFromGestureId(static_cast<GestureId>(99));
    EXPECT_EQ(unknown.Name, "");
    EXPECT_EQ(m_mapping->askedFor, std::vector<std::string>{""});
}

TEST(GestureNotificationWithoutMapping, LookupsLetTheRegistrysErrorThrough)
{
    // Construction succeeds without a mapping; the exception comes with the first lookup.
    GestureNotificationController controller;
    EXPECT_THROW(controller.isGestureMapped(Gesture{"1-Finger Tap", "Tap", 1}), Crestal::RegistryNotFoundException);
    EXPECT_THROW(controller.gestureFromGestureId(OneFingerTap), Crestal::RegistryNotFoundException);
    // The notifications do nothing and need nothing.
    controller.gestureTriggered(OneFingerTap);
    controller.notifyStickyGesture(OneFingerTap);
    controller.notifyNormalGesture(OneFingerTap);
    controller.reset();
}

TEST(GestureNotificationRegistry, IsRegisteredUnderItsName)
{
    const auto first = GestureNotificationController::create(new GestureNotificationController());
    const auto second = GestureNotificationController::create(new GestureNotificationController());
    // The second create has to hand back the object registered first, not the new one it was
    // given.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(Crestal::CrestalRegistry::instance()->contains("GestureNotificationController"));
    // A plain TEST has no TearDown, so the registry is cleared by hand for the tests that follow.
    Crestal::CrestalRegistry::instance()->clear();
}

struct ActionCase {
    const char* name;
    Action left;
    Action right;
    bool equal;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ActionEquality : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ActionEquality, ComparesNameStickinessAndEveryEventInOrder)
{
    EXPECT_EQ(GetParam().left == GetParam().right, GetParam().equal);
    // Comparing in both directions catches an operator that walks just one side's events, which
    // could call a sequence equal to a longer one that begins the same way.
    EXPECT_EQ(GetParam().right == GetParam().left, GetParam().equal);
}

// Rows differ from their partner in a single respect, so a failing row points to the part of the
// comparison that broke. In the longer sequence the first event is the same on both sides, so the
// length has to count as well.
const ActionCase actionCases[] = {
    {"TwoEmptyActions", {EMPTY_ACTION_NAME, false, {}}, {EMPTY_ACTION_NAME, false, {}}, true},
    {"SameEvents", {"Copy", false, {{3, "Down"}, {46, "Down"}}}, {"Copy", false, {{3, "Down"}, {46, "Down"}}}, true},
    {"OneStateDiffers",
     {"Copy", false, {{3, "Down"}, {46, "Down"}}},
     {"Copy", false, {{3, "Down"}, {46, "Up"}}},
     false},
    {"OneKeyDiffers", {"Copy", false, {{3, "Down"}}}, {"Copy", false, {{4, "Down"}}}, false},
    {"OrderDiffers", {"Copy", false, {{3, "Down"}, {46, "Down"}}}, {"Copy", false, {{46, "Down"}, {3, "Down"}}}, false},
    {"LongerSequence", {"Copy", false, {{3, "Down"}}}, {"Copy", false, {{3, "Down"}, {3, "Up"}}}, false},
    {"StickinessDiffers", {"Shift", true, {}}, {"Shift", false, {}}, false},
    {"NameDiffers", {"Copy", false, {}}, {"Paste", false, {}}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionEquality, ::testing::ValuesIn(actionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
