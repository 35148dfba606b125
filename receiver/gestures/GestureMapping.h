#pragma once

#include <list>
#include <string>

// The records of the gesture-to-action mapping, as the gesture notifications compare them.
namespace Receiver {

struct Gesture {
    std::string Name;
    std::string Type;
    int NumberOfFingers = 0;
};

// One key step of an action: a key value going "Down" or "Up".
struct Event {
    int Key = 0;
    std::string State;
};

struct Action {
    std::string Name;
    // A sticky action.
    bool IsToggleable = false;
    std::list<Event> EventSequence;
};

extern const std::string EMPTY_ACTION_NAME;
extern const std::list<Event> EMPTY_EVENT_SEQUENCE;

// Same name, same stickiness and the same events in the same order.
bool operator==(const Action& left, const Action& right);
bool operator!=(const Action& left, const Action& right);

} // namespace Receiver
