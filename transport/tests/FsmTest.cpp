#include "transport/src/fsm/fsm.h"
#include "transport/src/core/coreServices.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

// A door: closed, open, locked. Events: ENTRY, PUSH, LOCK, KNOCK (stays, stops early), VETO
// (refused by its action), BAD (names a state that does not exist), EXIT.
enum { CLOSED, OPEN, LOCKED, STATES };
enum { ENTRY, PUSH, LOCK, KNOCK, VETO, BAD, EXIT, EVENTS };

std::vector<std::string> g_trace;

int32_t note(const char* what, uint64_t state, uint64_t event)
{
    g_trace.push_back(std::string(what) + ":" + std::to_string(state) + "/" + std::to_string(event));
    return 0;
}

int32_t entryAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t*, void*, void*)
{
    return note("entry", s, e);
}
int32_t exitAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t*, void*, void*)
{
    return note("exit", s, e);
}
int32_t doAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t*, void*, void*)
{
    return note("do", s, e);
}
int32_t stopAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t*, void*, void*)
{
    note("stop", s, e);
    return FSM_RESULT_STOP;
}
int32_t vetoAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t*, void*, void*)
{
    note("veto", s, e);
    return INT32_MIN;
}
int32_t redirectAction(fsmInstance_t*, uint64_t s, uint64_t e, uint64_t* next, void*, void*)
{
    *next = LOCKED;
    return note("redirect", s, e);
}

constexpr fsmCell_t cell(uint64_t next, fsmAction_t a = nullptr, fsmAction_t b = nullptr, fsmAction_t c = nullptr)
{
    return fsmCell_t{next, {a, b, c, nullptr, nullptr, nullptr, nullptr, nullptr}};
}

const fsmCell_t kCells[STATES * EVENTS] = {
    // CLOSED
    cell(FSM_STAY, entryAction),
    cell(OPEN, doAction),
    cell(LOCKED, doAction),
    cell(FSM_STAY, stopAction, doAction),
    cell(OPEN, vetoAction, doAction),
    cell(17, doAction),
    cell(FSM_STAY, exitAction),
    // OPEN
    cell(FSM_STAY, entryAction),
    cell(CLOSED, doAction),
    cell(CLOSED, redirectAction),
    cell(FSM_STAY, doAction),
    cell(FSM_STAY),
    cell(FSM_STAY),
    cell(FSM_STAY, exitAction),
    // LOCKED
    cell(FSM_STAY, entryAction),
    cell(FSM_STAY),
    cell(CLOSED, doAction),
    cell(FSM_STAY),
    cell(FSM_STAY),
    cell(FSM_STAY),
    cell(FSM_STAY, exitAction),
};
const char* const kStateNames[STATES] = {"CLOSED", "OPEN", "LOCKED"};
const char* const kEventNames[EVENTS] = {"ENTRY", "PUSH", "LOCK", "KNOCK", "VETO", "BAD", "EXIT"};
const fsmDefinition_t kDoor = {"Door FSM", STATES, kStateNames, EVENTS, kEventNames, kCells};

struct Transition {
    const char* name;
    uint8_t entryExit;
    uint64_t start;
    uint64_t event;
    uint64_t expected;
    std::vector<std::string> trace;
};

// Test names carry the case name; the listing shows nothing more.
void PrintTo(const Transition& c, std::ostream* os)
{
    *os << c.name;
}

class FsmTransitionTest : public VessaTesting::TransportTest, public ::testing::WithParamInterface<Transition> {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_trace.clear();
        m_api = static_cast<fsm_api_t*>(cachedApiProviders[CACHED_API_FSM]);
        ASSERT_NE(m_api, nullptr);
    }
    fsm_api_t* m_api = nullptr;
};

TEST_P(FsmTransitionTest, StateAndActionsAfterOneEvent)
{
    const Transition& t = GetParam();
    fsmInstance_t* fsm = m_api->fsmCreateInstance(this, &kDoor, t.entryExit);
    ASSERT_NE(fsm, nullptr);
    // Forcing the start state without the entry/exit flag runs no actions.
    fsm->entryExit = 0;
    m_api->fsmSetState(nullptr, fsm, t.start);
    fsm->entryExit = t.entryExit;
    ASSERT_TRUE(g_trace.empty());
    EXPECT_EQ(m_api->fsmTriggerEvent(nullptr, fsm, t.event, nullptr), t.expected);
    EXPECT_EQ(m_api->fsmGetState(fsm), t.expected);
    EXPECT_EQ(g_trace, t.trace);
    m_api->fsmDeleteInstance(fsm);
}

INSTANTIATE_TEST_SUITE_P(
    Door, FsmTransitionTest,
    ::testing::Values(Transition{"pushOpens", 0, CLOSED, PUSH, OPEN, {"do:0/1"}},
                      Transition{"pushOpensWithEntryExit", 1, CLOSED, PUSH, OPEN, {"do:0/1", "exit:0/6", "entry:1/0"}},
                      Transition{"pushCloses", 1, OPEN, PUSH, CLOSED, {"do:1/1", "exit:1/6", "entry:0/0"}},
                      Transition{"lockFromClosed", 1, CLOSED, LOCK, LOCKED, {"do:0/2", "exit:0/6", "entry:2/0"}},
                      Transition{"actionRedirectsNextState", 0, OPEN, LOCK, LOCKED, {"redirect:1/2"}},
                      Transition{"unlock", 0, LOCKED, LOCK, CLOSED, {"do:2/2"}},
                      Transition{"stayRunsOnlyOwnActions", 1, OPEN, KNOCK, OPEN, {"do:1/3"}},
                      Transition{"stopBitEndsTheCell", 1, CLOSED, KNOCK, CLOSED, {"stop:0/3"}},
                      Transition{"negativeResultVetoes", 1, CLOSED, VETO, CLOSED, {"veto:0/4", "do:0/4"}},
                      Transition{"pushIgnoredWhileLocked", 1, LOCKED, PUSH, LOCKED, {}},
                      Transition{"invalidNextStateKeepsState", 1, CLOSED, BAD, CLOSED, {"do:0/5", "exit:0/6"}},
                      Transition{"eventPastTheTableIsRefused", 1, OPEN, EVENTS, OPEN, {}},
                      Transition{"hugeEventIsRefused", 0, CLOSED, 1000, CLOSED, {}}),
    [](const ::testing::TestParamInfo<Transition>& info) { return info.param.name; });

class FsmTest : public FsmTransitionTest {};

TEST_F(FsmTest, InvalidTransitionsAreLogged)
{
    fsmInstance_t* fsm = m_api->fsmCreateInstance(this, &kDoor, 0);
    m_api->fsmTriggerEvent(nullptr, fsm, EVENTS, nullptr);
    EXPECT_TRUE(m_log.contains("invalid event transition ENTRY(0) -> (7)"));
    m_api->fsmTriggerEvent(nullptr, fsm, BAD, nullptr);
    EXPECT_TRUE(m_log.contains("invalid state transition CLOSED(0) -> (17)"));
    m_api->fsmDeleteInstance(fsm);
}

TEST_F(FsmTest, LastEventAndEventResetAfterEachTrigger)
{
    fsmInstance_t* fsm = m_api->fsmCreateInstance(this, &kDoor, 0);
    m_api->fsmTriggerEvent(nullptr, fsm, LOCK, nullptr);
    EXPECT_EQ(m_api->fsmGetLastEvent(fsm), static_cast<uint64_t>(LOCK));
    EXPECT_EQ(fsm->currentEvent, 0u);
    EXPECT_EQ(fsm->previousState, static_cast<uint64_t>(CLOSED));
    m_api->fsmDeleteInstance(fsm);
}

TEST_F(FsmTest, ForcedStateRunsExitAndEntryOnlyWithTheFlag)
{
    fsmInstance_t* plain = m_api->fsmCreateInstance(this, &kDoor, 0);
    m_api->fsmSetState(nullptr, plain, LOCKED);
    EXPECT_EQ(m_api->fsmGetState(plain), static_cast<uint64_t>(LOCKED));
    EXPECT_TRUE(g_trace.empty());
    m_api->fsmSetState(nullptr, plain, UINT64_MAX);
    EXPECT_EQ(m_api->fsmGetState(plain), static_cast<uint64_t>(LOCKED)) << "all ones keeps the state";

    fsmInstance_t* flagged = m_api->fsmCreateInstance(this, &kDoor, 1);
    m_api->fsmSetState(nullptr, flagged, OPEN);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"exit:0/6", "entry:1/0"}));
    g_trace.clear();
    m_api->fsmSetState(nullptr, flagged, 9);
    EXPECT_EQ(m_api->fsmGetState(flagged), static_cast<uint64_t>(OPEN));
    m_api->fsmDeleteInstance(plain);
    m_api->fsmDeleteInstance(flagged);
}

TEST_F(FsmTest, MissingDefinitionIsRefused)
{
    EXPECT_EQ(m_api->fsmCreateInstance(this, nullptr, 0), nullptr);
    EXPECT_TRUE(m_log.contains("fsm definition is NULL!"));
}

} // namespace
