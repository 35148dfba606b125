#include "receiver/gestures/GestureMapping.h"

#include <gtest/gtest.h>

namespace Receiver {
namespace {

Action makeAction(std::string name, bool sticky, std::list<Event> events)
{
    Action action;
    action.Name = std::move(name);
    action.IsToggleable = sticky;
    action.EventSequence = std::move(events);
    return action;
}

TEST(GestureRecords, ActionEqualityComparesEveryPart)
{
    const Action base = makeAction("Copy", true, {{0x1d, "Down"}, {0x2e, "Down"}});
    struct Case {
        const char* name;
        Action other;
        bool equal;
    };
    const Case cases[] = {
        {"same", makeAction("Copy", true, {{0x1d, "Down"}, {0x2e, "Down"}}), true},
        {"state case", makeAction("Copy", true, {{0x1d, "Down"}, {0x2e, "down"}}), false},
        {"sticky", makeAction("Copy", false, {{0x1d, "Down"}, {0x2e, "Down"}}), false},
        {"key", makeAction("Copy", true, {{0x1d, "Down"}, {0x2f, "Down"}}), false},
        {"order", makeAction("Copy", true, {{0x2e, "Down"}, {0x1d, "Down"}}), false},
        {"shorter", makeAction("Copy", true, {{0x1d, "Down"}}), false},
        {"name", makeAction("Paste", true, {{0x1d, "Down"}, {0x2e, "Down"}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.name;
        EXPECT_EQ(base != c.other, !c.equal) << c.name;
    }
}

TEST(GestureRecords, EmptyActionIsRecognisedByEquality)
{
    const Action empty = makeAction(EMPTY_ACTION_NAME, false, EMPTY_EVENT_SEQUENCE);
    EXPECT_EQ(EMPTY_ACTION_NAME, "Empty");
    EXPECT_TRUE(EMPTY_EVENT_SEQUENCE.empty());
    EXPECT_EQ(makeAction("Empty", false, {}), empty);
    EXPECT_NE(makeAction("Empty", false, {{0, "Down"}}), empty);
    EXPECT_NE(makeAction("Empty", true, {}), empty);

    const Gesture notFound;
    EXPECT_EQ(notFound.Name, "");
    EXPECT_EQ(notFound.Type, "");
    EXPECT_EQ(notFound.NumberOfFingers, 0);
}

} // namespace
} // namespace Receiver
