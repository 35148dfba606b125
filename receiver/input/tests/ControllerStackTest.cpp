/*
 * Checks the order rules of ControllerStack: what push, pushUnder, pop and popNext leave behind
 * and return, and that the default controller comes back when the last entry is popped. Most cases
 * are rows of a table, applied step by step to a new stack and compared as text through the helper
 * that names controllers. Separate tests cover the log line of a refused popNext, comparison by
 * identity, and reads of the top while another thread changes the stack.
 */
#include "receiver/input/ControllerStack.h"
#include "receiver/input/MouseInputIgnored.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Receiver::ControllerStack;
using Receiver::MouseController;
using Receiver::MouseInputIgnored;

// Three named controllers; D is the stack's default.
struct Named {
    // The three objects share one class and differ just by address, so the names rest on pointer
    // comparison.
    std::map<std::string, std::shared_ptr<MouseController>> byName = {
        {"A", std::make_shared<MouseInputIgnored>()},
        {"B", std::make_shared<MouseInputIgnored>()},
        {"D", std::make_shared<MouseInputIgnored>()},
    };

    std::string nameOf(const std::shared_ptr<MouseController>& controller) const
    {
        for (const auto& entry : byName) {
            if (entry.second == controller) {
                return entry.first;
            }
        }
        // A question mark means a controller that is not one of the three, a dash an empty
        // pointer.
        return controller ? "?" : "-";
    }

    // The stack from the top, as "A,B,D".
    std::string describe(const ControllerStack<MouseController>& stack) const
    {
        // Rebuilds the order by asking, level by level, which named controller sits there, and
        // stops at the first level where none matches. For a stack of A over D it finds A at level
        // 0, D at level 1 and nothing at level 2, which gives "A,D". A controller outside the map
        // would end the text early.
        std::string out;
        for (unsigned level = 0;; ++level) {
            std::string found;
            for (const auto& entry : byName) {
                if (stack.isControllerAtStackLevel(entry.second, level)) {
                    found = entry.first;
                }
            }
            if (found.empty()) {
                return out;
            }
            out += (level == 0 ? "" : ",") + found;
        }
    }
};

struct StackCase {
    const char* name;
    // "push X", "pushUnder X", "pop", "popNext", applied in order.
    std::vector<std::string> operations;
    std::string after;
    // What each pop and popNext returned, in order ("-" for an empty pointer).
    std::string returned;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const StackCase& c, std::ostream* os)
{
    *os << c.name;
}

class StackOrders : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackOrders, OperationsLeaveTheStackInOrder)
{
    Named named;
    ControllerStack<MouseController> stack(named.byName["D"]);
    std::string returned;
    for (const std::string& operation : GetParam().operations) {
        // A lone "pop" or "popNext" leaves who empty, which is fine because those branches do not
        // read it.
        std::istringstream words(operation);
        std::string verb;
        std::string who;
        words >> verb >> who;
        if (verb == "push") {
            // at() throws on a name that is not in the map, whereas operator[] would insert an
            // empty pointer and push that.
            stack.push(named.byName.at(who));
        } else if (verb == "pushUnder") {
            stack.pushUnder(named.byName.at(who));
        } else if (verb == "pop") {
            // Names are joined without a separator, so three pops after "push A" give "ADD": A
            // once, then the default twice.
            returned += named.nameOf(stack.pop());
        } else if (verb == "popNext") {
            returned += named.nameOf(stack.popNext());
        }
    }
    EXPECT_EQ(named.describe(stack), GetParam().after);
    EXPECT_EQ(returned, GetParam().returned);
    EXPECT_FALSE(stack.isEmpty());
    // The names are one letter long, so the first character of the expected text is the top of the
    // stack.
    EXPECT_EQ(named.nameOf(stack.front()), GetParam().after.substr(0, 1));
}

// In the last row pushUnder A gives D,A; the first pop returns D and leaves A alone, and the
// second returns A, which empties the stack and brings D back. The popNext rows expect a dash even
// when an entry was removed, because popNext returns an empty pointer in both cases.
const StackCase stackCases[] = {
    {"NewStackHoldsItsDefault", {}, "D", ""},
    {"PopOnTheDefaultReturnsItAndKeepsIt", {"pop"}, "D", "D"},
    {"PushPutsOnTop", {"push A", "push B"}, "B,A,D", ""},
    {"PushUnderKeepsTheTopInForce", {"push A", "pushUnder B"}, "A,B,D", ""},
    {"PopNextRemovesTheEntryUnderTheTop", {"push A", "pushUnder B", "popNext"}, "A,D", "-"},
    {"PopNextOnOneEntryChangesNothing", {"popNext"}, "D", "-"},
    {"PopReturnsTheTop", {"push A", "push B", "pop"}, "A,D", "B"},
    {"PoppingEverythingBringsTheDefaultBack", {"push A", "pop", "pop", "pop"}, "D", "ADD"},
    {"AControllerMayBeOnTwice", {"push A", "push A", "pop"}, "A,D", "A"},
    {"PushUnderTheDefaultAlone", {"pushUnder A"}, "D,A", ""},
    {"TheDefaultReturnsOnlyWhenEmpty", {"pushUnder A", "pop", "pop"}, "D", "DA"},
};

INSTANTIATE_TEST_SUITE_P(Table, StackOrders, ::testing::ValuesIn(stackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerStack, PopNextOnOneEntryLogsWhy)
{
    // The capture is created before the call so that it is in place when popNext writes its line.
    Utilities::Testing::LogCapture log;
    Named named;
    ControllerStack<MouseController> stack(named.byName["D"]);
    stack.popNext();
    EXPECT_TRUE(log.anyLineHolds("ControllerStack::popNext - m_activeControllers stack only has one controller!"));
}

TEST(ControllerStack, LevelsAndTopAreByIdentity)
{
    Named named;
    ControllerStack<MouseController> stack(named.byName["D"]);
    EXPECT_TRUE(stack.isActiveController(named.byName["D"]));
    EXPECT_FALSE(stack.isControllerAtStackLevel(named.byName["D"], 1));
    // Another object of the same class is not the default.
    EXPECT_FALSE(stack.isActiveController(std::make_shared<MouseInputIgnored>()));
    stack.push(named.byName["A"]);
    EXPECT_TRUE(stack.isControllerAtStackLevel(named.byName["D"], 1));
    EXPECT_FALSE(stack.isActiveController(named.byName["D"]));
}

TEST(ControllerStack, NeverEmptyWhileAnotherThreadChangesIt)
{
    Named named;
    ControllerStack<MouseController> stack(named.byName["D"]);
    // Each round goes from D to A,D, then A,B,D, back to A,D, then D, and its last pop hits the
    // lone default, the moment at which a reader could find the stack empty. The map lookups
    // insert nothing, since both names are already present.
    std::thread changer([&] {
        for (int i = 0; i < 20000; ++i) {
            stack.push(named.byName["A"]);
            stack.pushUnder(named.byName["B"]);
            stack.popNext();
            stack.pop();
            stack.pop();
        }
    });
    int missing = 0;
    for (int i = 0; i < 20000; ++i) {
        if (!stack.front()) {
            ++missing;
        }
    }
    // The thread uses stack and named by reference, so it must end before they are read again or
    // destroyed; destroying a thread that is still joinable would also terminate the program.
    changer.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(named.describe(stack), "D");
}

} // namespace
