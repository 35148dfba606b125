/*
 * Carries out the calls by which a program builds, runs and inspects graphs of tasks. Most calls
 * follow one path: open fetches the process-wide state or throws, the state's mutex is taken,
 * names are resolved to groups and pins, and the tasks' shared MorvelGraph is read or changed.
 * Connecting pins merges two graphs and disconnecting them may split one, so starting, stopping
 * and destroying act on a whole graph, whichever of its tasks is passed. Running is left to the
 * scheduler, while stop and wait block on the graph's semaphore. Calls that need the state must
 * come between begin and end.
 */
#include "mediaStream/Morvel/Morvel.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/MemoryManager.h"
#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/MorvelState.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Scheduler.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"
#include "utilities/ThreadChecker.h"

#include <algorithm>

using Morvel::Task;
using Morvel::TaskState;

namespace {

// Called before any locking, because the mutex the callers take is a member of the state returned
// here.
MorvelState& open(const char* function)
{
    if (gMorvelState == nullptr)
        throw stringf("%s: First use Morvel::begin() to start services.", function);
    return *gMorvelState;
}

void checkTask(const Task* task, const char* message)
{
    if (task == nullptr)
        throw std::string(message);
}

// Looks the name up with find, so an unknown name gives null and adds no empty entry to the map.
InGroup* findInGroup(TaskState* task, const std::string& group)
{
    const auto found = task->m_inGroups.find(group);
    return found == task->m_inGroups.end() ? nullptr : found->second;
}

OutGroup* findOutGroup(TaskState* task, const std::string& group)
{
    const auto found = task->m_outGroups.find(group);
    return found == task->m_outGroups.end() ? nullptr : found->second;
}

// Pin appears in the result alone and cannot be deduced, so callers name both template arguments.
template <typename Group, typename Pin> Pin* findPin(Group* group, const std::string& pin)
{
    const auto found = group->m_pins.find(pin);
    return found == group->m_pins.end() ? nullptr : found->second;
}

// The task's pins as text, for the connection messages.
std::string structure(TaskState* task)
{
    // Each pin's line begins with a line break, so the list starts below the sentence it is
    // appended to. A task without pins gives an empty text.
    std::string text;
    const std::string& name = task->m_task->getName();
    for (const auto& group : task->m_inGroups) {
        for (const auto& pin : group.second->m_pins)
            text += stringf("\n-> (%s) [%s] [%s] [%s]", pin.second->m_type.c_str(), pin.first.c_str(),
                            group.first.c_str(), name.c_str());
    }
    for (const auto& group : task->m_outGroups) {
        for (const auto& pin : group.second->m_pins)
            text += stringf("\n[%s] [%s] [%s] (%s) ->", name.c_str(), group.first.c_str(), pin.first.c_str(),
                            pin.second->m_type.c_str());
    }
    return text;
}

// The group or pin, or the "does not have" text of the calling function (prefix "Morvel::connect"
// or "Morvel::disconnect") with the task's structure.
InGroup* requireInGroup(TaskState* task, const std::string& group, const char* prefix)
{
    if (InGroup* found = findInGroup(task, group))
        return found;
    throw stringf("%s: The task [%s] does not have an input group named [%s].  Current Task structure is%s", prefix,
                  task->m_task->getName().c_str(), group.c_str(), structure(task).c_str());
}

// The task named in the message is reached through the group's owner, so callers pass just the
// group and the pin name.
InPin* requireInPin(InGroup* group, const std::string& pin, const char* prefix)
{
    if (InPin* found = findPin<InGroup, InPin>(group, pin))
        return found;
    TaskState* task = group->m_owner;
    throw stringf(
        "%s: The input group [%s] of Task [%s] does not have an input pin named [%s].  Current Task structure "
        "is%s",
        prefix, group->m_name.c_str(), task->m_task->getName().c_str(), pin.c_str(), structure(task).c_str());
}

OutGroup* requireOutGroup(TaskState* task, const std::string& group, const char* prefix)
{
    if (OutGroup* found = findOutGroup(task, group))
        return found;
    throw stringf("%s: The task [%s] does not have an output group named [%s].  Current Task structure is%s", prefix,
                  task->m_task->getName().c_str(), group.c_str(), structure(task).c_str());
}

OutPin* requireOutPin(OutGroup* group, const std::string& pin, const char* prefix)
{
    if (OutPin* found = findPin<OutGroup, OutPin>(group, pin))
        return found;
    TaskState* task = group->m_owner;
    throw stringf("%s: The output group [%s] of Task [%s] does not have an output pin named [%s].  Current Task "
                  "structure is%s",
                  prefix, group->m_name.c_str(), task->m_task->getName().c_str(), pin.c_str(), structure(task).c_str());
}

// A graph that is still concluding does not count as stopped, so its connections cannot be changed
// yet. Callers hold the framework mutex, which keeps the answer valid while they act on it.
bool graphStopped(TaskState* task)
{
    return task->m_graph->m_state == MorvelGraph::Stopped;
}

// Cuts one connection from its consuming end; every disconnect form ends up here. The caller holds
// the mutex and has checked that the graph is stopped.
void disconnectPin(MorvelState& s, InPin* pin)
{
    TaskState* consumer = pin->m_group->m_owner;
    // Media still queued on the pin block the disconnect. This comes before any change, and before
    // the test for a source, so an unconnected pin with queued media throws as well.
    if (!pin->m_slots.empty())
        throw stringf(
            "Morvel::disconnect: The input pin [%s] of input group [%s] of Task [%s] has %lu unmatched media.",
            pin->m_name.c_str(), pin->m_group->m_name.c_str(), consumer->m_task->getName().c_str(),
            static_cast<unsigned long>(pin->m_slots.size()));
    // A pin without a source is left alone: no split is tried and no event is sent, so
    // disconnecting twice does no harm.
    OutPin* source = pin->m_source;
    if (source == nullptr)
        return;
    // Both ends of the link are cleared before maybeSplit is called, so the graph is examined
    // without this connection. The source may keep other consumers, whose order is unchanged.
    auto& consumers = source->m_consumers;
    consumers.erase(std::remove(consumers.begin(), consumers.end(), pin), consumers.end());
    pin->m_source = nullptr;
    consumer->m_graph->maybeSplit(consumer, source->m_group->m_owner);
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

// Works pin by pin, with one event for each connection cut: a group with three connected pins
// sends three. If a pin throws because of unmatched media, the pins handled before it stay
// disconnected.
void disconnectGroup(MorvelState& s, InGroup* group)
{
    for (const auto& pin : group->m_pins)
        disconnectPin(s, pin.second);
}

void disconnectOutPin(MorvelState& s, OutPin* pin)
{
    // Iterates over a copy, because disconnectPin erases the pin from m_consumers and would
    // invalidate an iterator into the original.
    const std::vector<InPin*> consumers = pin->m_consumers;
    for (InPin* consumer : consumers)
        disconnectPin(s, consumer);
}

void disconnectOutGroup(MorvelState& s, OutGroup* group)
{
    for (const auto& pin : group->m_pins)
        disconnectOutPin(s, pin.second);
}

void statsText(std::string& text, const Statistics::OneD& stats)
{
    // A const char* thrown while the figures are read becomes "no data". The line is formatted
    // completely before it is appended, so no partial line is left in the text.
    try {
        text += stringf("[%f %f %f, %f] (%lu samples)\n", stats.getMin(), stats.getMean(), stats.getMax(),
                        stats.getSDev(), static_cast<unsigned long>(stats.getNum()));
    } catch (const char*) {
        text += "no data\n";
    }
}

// Waits for the graph to conclude, registered as one of its waiters; framework mutex held once.
// With a time-out, a waiter that gives up withdraws, so that no signal is left for the next start.
bool waitForConclusion(MorvelState& s, MorvelGraph* graph, long ms)
{
    TELVANE_ASSERT_HELD(s.m_mutex);
    // The count is noted and the waiter registered before the mutex is released, so a conclusion
    // that happens right after the unlock is already counted against this waiter.
    const std::int32_t conclusions = graph->m_conclusions;
    ++graph->m_waiters;
    // The mutex has to be free during the wait, because the graph cannot conclude while this
    // thread holds it. It can be locked repeatedly by one thread, so a second hold by a caller
    // would survive this single unlock.
    s.m_mutex.unlock();
    bool finished;
    if (ms < 0) {
        graph->m_semWait.wait();
        finished = true;
    } else {
        finished = graph->m_semWait.tryWait(static_cast<unsigned long>(ms));
    }
    s.m_mutex.lock();
    // The time-out and a conclusion can cross before the mutex is taken again, and the count tells
    // which came first. If it was 4 at entry and still is, the waiter withdraws; if it is now 5, a
    // signal was posted, so it is consumed and the wait counts as finished.
    if (!finished) {
        if (graph->m_conclusions == conclusions) {
            --graph->m_waiters;
        } else {
            // The graph concluded after the time-out and posted for this waiter: take the signal.
            graph->m_semWait.tryWait(0);
            finished = true;
        }
    }
    // After a successful wait m_waiters is not lowered here; just the waiter that gives up takes
    // itself off.
    return finished;
}

// Stops the graph; waits without limit (ms < 0) or ms milliseconds. Framework mutex held.
bool stopGraph(MorvelState& s, MorvelGraph* graph, long ms, const char* function)
{
    TELVANE_ASSERT_HELD(s.m_mutex);
    // Moves a running graph alone to Concluding. ConcludingBadly is kept as it is, and a graph in
    // neither concluding state has nothing to wait for and returns true at once.
    if (graph->m_state == MorvelGraph::Running)
        graph->m_state = MorvelGraph::Concluding;
    if (graph->m_state != MorvelGraph::Concluding && graph->m_state != MorvelGraph::ConcludingBadly)
        return true;
    // A conclusion already under way (its callbacks run without the mutex) is waited for, not
    // repeated.
    if (graph->m_jobCount == 0 && !graph->m_concludingNow) {
        // With no jobs left there is no job whose end could bring the conclusion about, so this
        // thread concludes the graph itself instead of waiting for a signal.
        s.m_scheduler->conclude(graph);
        return true;
    }
    // The job list is built inside the test, so a quiet run does not pay for the text.
    if (gMorvelVerbose) {
        Crell::Thread::logf("%s: About to wait on graph completion.\n", function);
        Crell::Thread::logf("%s: %s ", function, s.m_scheduler->jobs2string().c_str());
    }
    const bool finished = waitForConclusion(s, graph, ms);
    // A limited wait may have ended without a conclusion, so the message is kept to the unlimited
    // one.
    if (gMorvelVerbose && ms < 0)
        Crell::Thread::logf("%s: Done waiting on graph completion.\n", function);
    return finished;
}

} // namespace

// Monitors are keyed by function. Adding the same function again is ignored: the first user data
// stays and no event is sent. Without open services it throws a string literal, not a std::string,
// so a handler needs to catch const char*.
void _morvelAddMonitor(MorvelMonitorFunction function, void* userData)
{
    if (gMorvelState == nullptr)
        throw "_morvelAddMonitor: First use Morvel::begin() to start services.";
    Crell::Mutex::Guard guard(gMorvelState->m_mutex);
    if (gMorvelState->m_monitors.count(function))
        return;
    gMorvelState->m_monitors[function] = userData;
    // The new monitor is already in the map when the event goes out.
    gMorvelState->notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

void _morvelRemoveMonitor(MorvelMonitorFunction function)
{
    if (gMorvelState == nullptr)
        throw "_morvelRemoveMonitor: First use Morvel::begin() to start services.";
    Crell::Mutex::Guard guard(gMorvelState->m_mutex);
    gMorvelState->m_monitors.erase(function);
}

// Unlike adding and removing, this does nothing when the services are not open.
void _morvelNotifyMonitors(MorvelMonitorEvent event)
{
    if (gMorvelState == nullptr)
        return;
    Crell::Mutex::Guard guard(gMorvelState->m_mutex);
    gMorvelState->notifyMonitors(event);
}

namespace Morvel {

// Calls may be nested and share one state; each needs its own end. The separate global mutex is
// used because the state, with its own mutex, may not exist yet.
void begin()
{
    Crell::Mutex::Guard guard(gMorvelStateMutex);
    if (gMorvelState == nullptr)
        gMorvelState = new MorvelState;
    ++gMorvelState->m_openCount;
}

void end()
{
    Crell::Mutex::Guard guard(gMorvelStateMutex);
    // Just the call that brings the count to zero goes on to close. An end without a state is
    // ignored.
    if (gMorvelState == nullptr || --gMorvelState->m_openCount > 0)
        return;
    MorvelState* s = gMorvelState;
    {
        Crell::Mutex::Guard stateGuard(s->m_mutex);
        // The number of rounds is fixed beforehand, so a monitor that removes itself while being
        // notified does not shorten the loop. With two monitors registered, the closing event is
        // sent in two rounds.
        const std::size_t monitors = s->m_monitors.size();
        for (std::size_t i = 0; i < monitors; ++i)
            s->notifyMonitors(MORVEL_CLOSING);
    }
    // The inner block has ended by now, so the guard has released the state's mutex before the
    // delete destroys it. The global pointer is cleared afterwards, so code run by the destructor
    // still finds the state.
    delete s;
    gMorvelState = nullptr;
}

bool isOpen()
{
    return gMorvelState != nullptr;
}

void setVerbose(bool flag)
{
    gMorvelVerbose = flag;
}

// Reads a plain global and needs no open state; the memory manager relies on this when it asks
// from its destructor at exit.
bool isVerbose()
{
    return gMorvelVerbose;
}

// Needs no begin, since the modes are static flags of the memory manager. A value outside the
// known modes changes nothing and still returns true while modes can be set.
bool setMemoryMode(int mode)
{
    return MemoryManager::setMode(mode);
}

Task* findTask(const std::string& name)
{
    MorvelState& s = open("Morvel::findTask");
    Crell::Mutex::Guard guard(s.m_mutex);
    const auto found = s.m_tasks.find(name);
    // An unknown name gives null. The mutex is released on return, so the pointer is good for as
    // long as nobody destroys the task's graph.
    return found == s.m_tasks.end() ? nullptr : found->second;
}

// Makes every check before the first change, so a call that throws leaves both tasks and their
// graphs as they were.
void connect(Task* producer, const std::string& outGroup, const std::string& outPin, const std::string& inPin,
             const std::string& inGroup, Task* consumer)
{
    MorvelState& s = open("Morvel::connect");
    checkTask(producer, "Morvel::connect: Producer Task is null.");
    checkTask(consumer, "Morvel::connect: Consumer Task is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* p = producer->getTaskState();
    TaskState* c = consumer->getTaskState();
    OutPin* op = requireOutPin(requireOutGroup(p, outGroup, "Morvel::connect"), outPin, "Morvel::connect");
    InPin* ip = requireInPin(requireInGroup(c, inGroup, "Morvel::connect"), inPin, "Morvel::connect");
    const char* pn = producer->getName().c_str();
    const char* cn = consumer->getName().c_str();
    // Tested before the general case below, which would also be true here, so that repeating a
    // connection gets its own message.
    if (ip->m_source == op)
        throw stringf(
            "Morvel::connect: Cannot make the connection [%s] [%s] [%s] (%s) !->! (%s) [%s] [%s] [%s] because "
            "the connection already exists.",
            pn, outGroup.c_str(), outPin.c_str(), op->m_type.c_str(), ip->m_type.c_str(), inPin.c_str(),
            inGroup.c_str(), cn);
    // An input pin has at most one source, while an output pin may feed many consumers.
    if (ip->m_source)
        throw stringf(
            "Morvel::connect: Cannot make the connection [%s] [%s] [%s] (%s) -> (%s) ![%s]! [%s] [%s] because "
            "the input pin is already connected.",
            pn, outGroup.c_str(), outPin.c_str(), op->m_type.c_str(), ip->m_type.c_str(), inPin.c_str(),
            inGroup.c_str(), cn);
    // An empty type fits anything: "" with "A" is accepted, whereas "A" with "B" is refused.
    if (!op->m_type.empty() && !ip->m_type.empty() && op->m_type != ip->m_type)
        throw stringf("Morvel::connect: Cannot make the connection [%s] [%s] [%s] !(%s)! -> !(%s)! [%s] [%s] [%s] "
                      "because the types do not match.",
                      pn, outGroup.c_str(), outPin.c_str(), op->m_type.c_str(), ip->m_type.c_str(), inPin.c_str(),
                      inGroup.c_str(), cn);
    // Both graphs have to be stopped, as they may be about to become one. The message names the
    // producer if its graph is the one not stopped, otherwise the consumer.
    if (!graphStopped(p) || !graphStopped(c))
        throw stringf("Morvel::connect: Stop the graph containing [%s] first.", graphStopped(p) ? cn : pn);
    // The link is stored at both ends, and disconnectPin clears both again.
    op->m_consumers.push_back(ip);
    ip->m_source = op;
    MorvelGraph* target = p->m_graph;
    MorvelGraph* merged = c->m_graph;
    // The consumer's whole graph moves into the producer's, and each moved task is pointed at its
    // new graph. If both tasks already share a graph, as when a loop is closed, there is nothing
    // to merge.
    if (target != merged) {
        for (TaskState* task : merged->m_tasks) {
            target->m_tasks.insert(task);
            task->m_graph = target;
        }
        // The old graph is emptied and taken out of the state's set before the delete, so it no
        // longer lists tasks that now belong to the target and nothing in the set points to it.
        merged->m_tasks.clear();
        s.m_graphs.erase(merged);
        delete merged;
    }
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

// The forms for input pins take the task last and those for output pins take it first, following
// the direction in which media flow. This order also selects the overload.
void disconnect(const std::string& inPin, const std::string& inGroup, Task* consumer)
{
    MorvelState& s = open("Morvel::disconnect");
    checkTask(consumer, "Morvel::disconnect: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* c = consumer->getTaskState();
    // The stopped state is checked before the names are looked up, so a wrong pin name on a
    // running graph reports the running graph.
    if (!graphStopped(c))
        throw stringf("Morvel::disconnect(%s, %s, %s): Stop the graph first.", inPin.c_str(), inGroup.c_str(),
                      consumer->getName().c_str());
    disconnectPin(s, requireInPin(requireInGroup(c, inGroup, "Morvel::disconnect"), inPin, "Morvel::disconnect"));
}

void disconnect(const std::string& inGroup, Task* consumer)
{
    MorvelState& s = open("Morvel::disconnect");
    checkTask(consumer, "Morvel::disconnect: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* c = consumer->getTaskState();
    if (!graphStopped(c))
        throw stringf("Morvel::disconnect(%s, %s): Stop the graph first.", inGroup.c_str(),
                      consumer->getName().c_str());
    disconnectGroup(s, requireInGroup(c, inGroup, "Morvel::disconnect"));
}

// The mutex is held over all groups, so other threads that take it do not see the task with half
// its inputs cut.
void disconnectInputs(Task* task)
{
    MorvelState& s = open("Morvel::disconnectInputs");
    checkTask(task, "Morvel::disconnectInputs: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* t = task->getTaskState();
    if (!graphStopped(t))
        throw stringf("Morvel::disconnectInputs(%s): Stop the graph first.", task->getName().c_str());
    for (const auto& group : t->m_inGroups)
        disconnectGroup(s, group.second);
}

// Cuts the pin from every consumer. Unmatched media on a consumer's input pin make it throw,
// although the call names the producing side.
void disconnect(Task* task, const std::string& outGroup, const std::string& outPin)
{
    MorvelState& s = open("Morvel::disconnect");
    checkTask(task, "Morvel::disconnect: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* t = task->getTaskState();
    if (!graphStopped(t))
        throw stringf("Morvel::disconnect(%s, %s, %s): Stop the graph first.", task->getName().c_str(),
                      outGroup.c_str(), outPin.c_str());
    disconnectOutPin(s,
                     requireOutPin(requireOutGroup(t, outGroup, "Morvel::disconnect"), outPin, "Morvel::disconnect"));
}

void disconnect(Task* task, const std::string& outGroup)
{
    MorvelState& s = open("Morvel::disconnect");
    checkTask(task, "Morvel::disconnect: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* t = task->getTaskState();
    if (!graphStopped(t))
        throw stringf("Morvel::disconnect(%s, %s): Stop the graph first.", task->getName().c_str(), outGroup.c_str());
    disconnectOutGroup(s, requireOutGroup(t, outGroup, "Morvel::disconnect"));
}

void disconnectOutputs(Task* task)
{
    MorvelState& s = open("Morvel::disconnectOutputs");
    checkTask(task, "Morvel::disconnectOutputs: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    TaskState* t = task->getTaskState();
    if (!graphStopped(t))
        throw stringf("Morvel::disconnectOutputs(%s): Stop the graph first.", task->getName().c_str());
    for (const auto& group : t->m_outGroups)
        disconnectOutGroup(s, group.second);
}

// Holds the mutex across both halves so that they appear as one step. Each half locks it again,
// which depends on the mutex being recursive.
void disconnect(Task* task)
{
    MorvelState& s = open("Morvel::disconnect");
    checkTask(task, "Morvel::disconnect: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!graphStopped(task->getTaskState()))
        throw stringf("Morvel::disconnect(%s): Stop the graph first.", task->getName().c_str());
    disconnectInputs(task);
    disconnectOutputs(task);
}

bool isConnected(Task* a, Task* b)
{
    // Here the arguments are checked before the services, so a null task is reported even when
    // nothing is open.
    checkTask(a, "Morvel::isConnected: First Task argument is null.");
    checkTask(b, "Morvel::isConnected: Second Task argument is null.");
    MorvelState& s = open("Morvel::isConnected");
    Crell::Mutex::Guard guard(s.m_mutex);
    // Sharing a graph is enough: with A feeding B and B feeding C, A and C count as connected. A
    // task is connected to itself.
    return a->getTaskState()->m_graph == b->getTaskState()->m_graph;
}

bool isFullyConnected(Task* task, std::string& text)
{
    checkTask(task, "Morvel::isFullyConnected: Task argument is null.");
    MorvelState& s = open("Morvel::isFullyConnected");
    Crell::Mutex::Guard guard(s.m_mutex);
    return task->getTaskState()->m_graph->isFullyConnected(text);
}

// Links two tasks for synchronization signals, apart from the media pins: the graphs are not
// merged, so isConnected is unaffected. A task may signal many receivers but has at most one
// source.
void connectSynchronization(Task* source, Task* destination)
{
    checkTask(source, "Morvel::connectSynchronization(): srcTask is null.");
    checkTask(destination, "Morvel::connectSynchronization(): dstTask is null.");
    if (source == destination)
        throw std::string("Morvel::connectSynchronization(): Cannot connect to itself.");
    TaskState* s = source->getTaskState();
    TaskState* d = destination->getTaskState();
    // Comes before the test for another source, so repeating the same link gets the more exact
    // message.
    if (std::find(s->m_synchReceivers.begin(), s->m_synchReceivers.end(), d) != s->m_synchReceivers.end())
        throw stringf("Morvel::connectSynchronization: Task %s already sends synchronization signals to Task %s.",
                      source->getName().c_str(), destination->getName().c_str());
    if (d->m_synchSource)
        throw stringf("Morvel::connectSynchronization: Task %s already receives synchronization signals from Task %s.",
                      destination->getName().c_str(), d->m_synchSource->m_task->getName().c_str());
    s->m_synchReceivers.push_back(d);
    d->m_synchSource = s;
}

namespace {

// Prepares a graph for a start with a callback; the caller holds the mutex. All callback forms and
// the user data are cleared, so the one the caller sets next is the only one left from any earlier
// start.
MorvelGraph* graphForStart(Task* task, const std::string& name)
{
    MorvelState& s = open("Morvel::start");
    checkTask(task, "Morvel::start: Task argument is null.");
    MorvelGraph* graph = task->getTaskState()->m_graph;
    // The name is appended to the report, not put in its place.
    graph->m_report += name;
    graph->m_callback = nullptr;
    graph->m_callback2 = nullptr;
    graph->m_callbackUser = nullptr;
    graph->m_userData = nullptr;
    (void)s;
    return graph;
}

} // namespace

void start(Task* task, ConcludeCallback callback, const std::string& name)
{
    {
        // The inner block releases the mutex once the callback is stored, so the scheduler is
        // entered without it. The callback has to be in place first, since the graph may conclude
        // as soon as it runs.
        Crell::Mutex::Guard guard(open("Morvel::start").m_mutex);
        graphForStart(task, name)->m_callback = callback;
    }
    start(task);
}

void start(Task* task, ConcludeCallback2 callback, const std::string& name)
{
    {
        Crell::Mutex::Guard guard(open("Morvel::start").m_mutex);
        graphForStart(task, name)->m_callback2 = callback;
    }
    start(task);
}

void start(Task* task, ConcludeCallbackUser callback, void* userData, const std::string& name)
{
    {
        Crell::Mutex::Guard guard(open("Morvel::start").m_mutex);
        // The user data is stored under the same lock as its callback, so the two are never seen
        // apart.
        MorvelGraph* graph = graphForStart(task, name);
        graph->m_callbackUser = callback;
        graph->m_userData = userData;
    }
    start(task);
}

// Leaves the graph's callback fields untouched; the forms above depend on this, having set them
// just before.
void start(Task* task)
{
    MorvelState& s = open("Morvel::start");
    checkTask(task, "Morvel::start: Task argument is null.");
    s.m_scheduler->start(task);
}

// Asks the graph to conclude and blocks until it has. It must not be called with the framework
// mutex held, because the wait has to be able to release it.
void stop(Task* task)
{
    MorvelState& s = open("Morvel::stop");
    checkTask(task, "Morvel::stop: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    MorvelGraph* graph = task->getTaskState()->m_graph;
    stopGraph(s, graph, -1, "Morvel::stop");
    // The mutex was given up during the wait, so the state is read again rather than assumed.
    if (graph->m_state != MorvelGraph::Stopped)
        throw "Morvel::stop: graph was not stopped successfully.";
}

// Returns false if the time runs out first. The graph then stays in its concluding state and is
// not set running again, so a later stop or wait can pick up the same conclusion.
bool stopTryWait(Task* task, unsigned long ms)
{
    MorvelState& s = open("Morvel::stopTryWait");
    checkTask(task, "Morvel::stopTryWait: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    return stopGraph(s, task->getTaskState()->m_graph, static_cast<long>(ms), "Morvel::stopTryWait");
}

// Unlike stop, this does not ask the graph to conclude; it blocks until the graph does so by
// itself or through another thread. A stopped graph returns at once.
void wait(Task* task)
{
    MorvelState& s = open("Morvel::wait");
    checkTask(task, "Morvel::wait: Task argument is null.");
    if (gMorvelVerbose)
        Crell::Thread::logf("Morvel::wait: Entered.\n");
    Crell::Mutex::Guard guard(s.m_mutex);
    MorvelGraph* graph = task->getTaskState()->m_graph;
    if (graph->m_state != MorvelGraph::Stopped) {
        if (gMorvelVerbose)
            Crell::Thread::logf("Morvel::wait: About to wait on graph completion.\n");
        waitForConclusion(s, graph, -1);
        if (gMorvelVerbose)
            Crell::Thread::logf("Morvel::wait: Done waiting on graph completion.\n");
    }
    if (gMorvelVerbose)
        Crell::Thread::logf("Morvel::wait: Exited.\n");
}

// Removes the whole graph the task belongs to, not just the one task.
void destroy(Task* task)
{
    MorvelState& s = open("Morvel::destroy");
    checkTask(task, "Morvel::destroy: Task argument is null.");
    // Called before the mutex is taken, because a hold kept here would outlast the unlock inside
    // the wait and keep the graph from concluding.
    stop(task);
    MorvelGraph* graph;
    {
        Crell::Mutex::Guard guard(s.m_mutex);
        graph = task->getTaskState()->m_graph;
        // Every member's name leaves the registry before the graph is deleted, so findTask cannot
        // hand out a task of a graph that is going away.
        for (TaskState* member : graph->m_tasks)
            s.m_tasks.erase(member->m_task->getName());
        s.m_graphs.erase(graph);
        s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
    }
    // Deleted outside the lock, when the state no longer refers to the graph.
    delete graph;
}

// Accepts 1 to 100; 0 and 101 both throw before the scheduler is reached.
void setNumThreads(unsigned long n)
{
    MorvelState& s = open("Morvel::setNumThreads");
    if (n == 0)
        throw std::string("Morvel::setNumThreads(0): Number of threads cannot be zero.");
    if (n > 100)
        throw stringf("Morvel::setNumThreads(%lu): The number of threads is unreasonably large.", n);
    s.m_scheduler->setNumThreads(static_cast<std::uint32_t>(n));
}

unsigned long getNumThreads()
{
    return open("Morvel::getNumThreads").m_scheduler->getNumThreads();
}

void setWorkerThreadPriorities(int priority)
{
    open("Morvel::setWorkerThreadPriorities").m_scheduler->setWorkerThreadPriorities(priority);
}

// No range is checked here; the value goes to the scheduler as given.
void setInputPinQueueMax(std::uint32_t n)
{
    open("Morvel::setInputPinQueueMax").m_scheduler->setInputPinQueueMax(n);
}

std::uint32_t getInputPinQueueMax()
{
    return open("Morvel::getInputPinQueueMax").m_scheduler->getInputPinQueueMax();
}

void setThreadCoherentScheduling(bool flag)
{
    open("Morvel::setThreadCoherentScheduling").m_scheduler->setThreadCoherentScheduling(flag);
}

std::string graph2string(Task* task)
{
    MorvelState& s = open("Morvel::graph2string");
    checkTask(task, "Morvel::graph2string: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    MorvelGraph* graph = task->getTaskState()->m_graph;
    std::string text = MorvelGraph::state2string(graph->m_state);
    // A graph of one task is given as a single line with its state and name; its pins are left
    // out.
    if (graph->m_tasks.size() == 1)
        return text + stringf(" [%s]\n", (*graph->m_tasks.begin())->m_task->getName().c_str());
    text += "\n";
    // Starts from the given task, so the same graph can be listed in a different order for another
    // member. There is one line per input pin, which shows each connection once, at its consuming
    // end.
    for (TaskState* member : graph->traverse(task->getTaskState())) {
        for (const auto& group : member->m_inGroups) {
            for (const auto& pin : group.second->m_pins) {
                const InPin* ip = pin.second;
                // An unconnected input pin has no left-hand part and its line begins with the
                // arrow.
                if (ip->m_source)
                    text += stringf("[%s] [%s] [%s] (%s) ", ip->m_source->m_group->m_owner->m_task->getName().c_str(),
                                    ip->m_source->m_group->m_name.c_str(), ip->m_source->m_name.c_str(),
                                    ip->m_source->m_type.c_str());
                text += stringf("-> (%s) [%s] [%s] [%s]", ip->m_type.c_str(), pin.first.c_str(), group.first.c_str(),
                                member->m_task->getName().c_str());
                if (!ip->m_slots.empty())
                    text += stringf(", %lu unmatched", static_cast<unsigned long>(ip->m_slots.size()));
                text += "\n";
            }
        }
    }
    return text;
}

std::string graphs2string()
{
    MorvelState& s = open("Morvel::graphs2string");
    Crell::Mutex::Guard guard(s.m_mutex);
    std::string text = stringf("Morvel currently has %lu graph%s.\n", static_cast<unsigned long>(s.m_graphs.size()),
                               s.m_graphs.size() == 1 ? "" : "s");
    unsigned long number = 1;
    for (MorvelGraph* graph : s.m_graphs) {
        text += stringf("\nGraph #%lu:\n", number++);
        // A graph without tasks gets its heading alone. graph2string locks the mutex again, while
        // the outer hold keeps the count in the first line in step with the graphs listed.
        if (TaskState* first = graph->firstTask())
            text += graph2string(first->m_task);
    }
    return text;
}

std::string latencies2string(Task* task)
{
    MorvelState& s = open("Morvel::latencies2string");
    checkTask(task, "Morvel::latencies2string: Task argument is null.");
    Crell::Mutex::Guard guard(s.m_mutex);
    std::string text = "Task latency statistics in microseconds [min mean max, sdev]:\n";
    for (TaskState* member : task->getTaskState()->m_graph->traverse(task->getTaskState())) {
        text += stringf("  [%s]: ", member->m_task->getName().c_str());
        // The batch is flushed first so that samples it still holds are part of the figures; the
        // same is done for each input group below.
        member->m_statsBatch.flush();
        statsText(text, member->m_stats);
        for (const auto& group : member->m_inGroups) {
            text += stringf("  ->[%s]: ", group.first.c_str());
            group.second->m_statsBatch.flush();
            statsText(text, group.second->m_stats);
        }
    }
    return text;
}

// The created count covers tasks since the state was made, so it can exceed the number that exist
// now.
std::string status2string()
{
    MorvelState& s = open("Morvel::status2string");
    Crell::Mutex::Guard guard(s.m_mutex);
    return stringf("Morvel Status:\n  %lu tasks created so far\n  %u tasks currently existing\n  %u graphs\n",
                   static_cast<unsigned long>(s.m_tasksCreated), static_cast<unsigned>(s.m_tasks.size()),
                   static_cast<unsigned>(s.m_graphs.size()));
}

std::string threads2string()
{
    return open("Morvel::threads2string").m_scheduler->threads2string();
}

// Returns the same job text that a verbose stop logs before it waits.
std::string scheduler2string()
{
    return open("Morvel::scheduler2string").m_scheduler->jobs2string();
}

} // namespace Morvel
