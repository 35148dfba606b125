/*
 * Registers a module's task with the framework, edits its pins and groups, and passes on its
 * errors, dropped counts, statistics and notifications. Construction enters the task by name and
 * gives it a graph of its own; destruction takes it out again. Pin changes run under the framework
 * mutex, are refused with a thrown message unless the graph is stopped, and end by telling the
 * monitors that the structure changed. A group comes into being with its first pin and goes with
 * its last, which the group removals use as their loop's end. Queries copy names out under the
 * same mutex.
 */
#include "mediaStream/Morvel/Task.h"

#include "mediaStream/Crell/FileUtilities.h"
#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/MorvelState.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Scheduler.h"
#include "mediaStream/Morvel/TaskState.h"
#include "mediaStream/Morvel/ThreadContext.h"

#include <algorithm>
#include <cstdio>

namespace Morvel {

// getGraphState returns these as std::string copies, so callers compare the text, not the pointer.
const char* const MORVEL_GRAPH_STOPPED = "stopped";
const char* const MORVEL_GRAPH_COMMENCING = "commencing";
const char* const MORVEL_GRAPH_RUNNING = "running";
const char* const MORVEL_GRAPH_CONCLUDING = "concluding";
const char* const MORVEL_GRAPH_CONCLUDINGBADLY = "concludingBadly";
const char* const MORVEL_GRAPH_UNKNOWN = "unknown";

namespace {

// Throws instead of returning null, so the methods below can use the result unchecked.
MorvelState& state()
{
    if (gMorvelState == nullptr)
        throw std::string("Morvel::Task: First use Morvel::begin() to start services.");
    return *gMorvelState;
}

// Call with the framework mutex held. Only Stopped counts: a graph that is commencing or
// concluding is refused like a running one.
bool stopped(const TaskState* task)
{
    return task->m_graph->m_state == MorvelGraph::Stopped;
}

// Replaces what the list held; the names come in the map's own iteration order.
template <typename Map> void keys(const Map& map, std::vector<std::string>& list)
{
    list.clear();
    for (const auto& entry : map)
        list.push_back(entry.first);
}

} // namespace

Task::Task(const std::string& name, const std::string& className, bool concurrent)
    : m_name(name), m_annotatedName(name), m_className(className)
{
    construct(concurrent, false);
}

Task::Task(const std::string& name, const std::string& className, bool concurrent, bool isSource)
    : m_name(name), m_annotatedName(name), m_className(className)
{
    construct(concurrent, isSource);
}

void Task::construct(bool concurrent, bool isSource)
{
    if (gMorvelState == nullptr)
        throw std::string("Task constructor: First use Morvel::begin() to start services.");
    MorvelState& s = *gMorvelState;
    Crell::Mutex::Guard guard(s.m_mutex);
    // Checked before anything is allocated or entered: a throw here leaves the first task of that
    // name registered, and this object's destructor does not run because its construction did not
    // finish.
    if (s.m_tasks.count(m_name))
        throw stringf("Morvel::Task: There is already a Task named [%s].", m_name.c_str());
    // The two flags go in the opposite order from construct's own parameters; both are bool, so a
    // swap would compile without notice.
    m_state = new TaskState(this, isSource, concurrent);
    s.m_tasks[m_name] = this;
    ++s.m_tasksCreated;
    // The task starts out alone in a new graph. m_graph has to be set before the mutex is
    // released, since the other methods follow it without a null check.
    MorvelGraph* graph = s.newGraph();
    graph->m_tasks.insert(m_state);
    m_state->m_graph = graph;
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

Task::~Task()
{
    // A task deleted on its own (not through Morvel::destroy) leaves the framework first, so that
    // no name, graph or pin refers to it afterwards.
    if (gMorvelState && m_state && m_state->m_graph) {
        MorvelState& s = *gMorvelState;
        Crell::Mutex::Guard guard(s.m_mutex);
        const auto found = s.m_tasks.find(m_name);
        // A different task registered under this name keeps its entry.
        if (found != s.m_tasks.end() && found->second == this)
            s.m_tasks.erase(found);
        MorvelGraph* graph = m_state->m_graph;
        graph->m_tasks.erase(m_state);
        // With other tasks left the graph stays. The last task deletes it only if it was still
        // listed: erase returns 0 for a graph already taken out, which is then not deleted here.
        if (graph->m_tasks.empty() && s.m_graphs.erase(graph))
            delete graph;
        m_state->m_graph = nullptr;
    }
    // Also reached when the framework or the graph link is already gone, as the state belongs to
    // the task either way.
    delete m_state;
}

// Default for a task that does not override it. synchNotify has no handler, so the exception
// passes through it to the sender.
void Task::synchReceive(std::int64_t)
{
    throw stringf("A synchronization connection was made with Morvel::connectSynchronization(), but this module "
                  "\"%s\" has not implemented synchReceive().",
                  m_name.c_str());
}

void Task::receiveNotify(const std::map<std::string, std::string>&)
{
    throw stringf("A synchronization connection was made with Morvel::connectSynchronization(), but this module "
                  "\"%s\" has not implemented receiveNotify().",
                  m_name.c_str());
}

// Leaves m_name alone: that is the key in the framework's task map, by which the destructor finds
// the entry.
void Task::setAnnotatedName(const std::string& name)
{
    m_annotatedName = name;
}

void Task::addInputPin(const std::string& group, const std::string& pin, const std::string& type)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::addInputPin(%s,%s,%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), pin.c_str(), type.c_str(), m_name.c_str());
    // Refers to the map's own pointer: an unknown group name inserts a null entry, which the
    // assignment below fills in place.
    InGroup*& inGroup = m_state->m_inGroups[group];
    if (inGroup == nullptr)
        inGroup = new InGroup(group, m_state);
    if (inGroup->m_pins.count(pin))
        throw stringf(
            "Morvel::Task::addInputPin: The input group [%s] of Task [%s] already has an input pin named [%s].",
            group.c_str(), m_name.c_str(), pin.c_str());
    InPin* inPin = new InPin(pin, type, inGroup);
    // An input pin is kept twice, by name in m_pins and by order of adding in m_order;
    // removeInputPin has to take it out of both.
    inGroup->m_pins[pin] = inPin;
    inGroup->m_order.push_back(inPin);
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

void Task::addOutputPin(const std::string& group, const std::string& pin, const std::string& type)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::addOutputPin(%s,%s,%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), pin.c_str(), type.c_str(), m_name.c_str());
    OutGroup*& outGroup = m_state->m_outGroups[group];
    if (outGroup == nullptr)
        outGroup = new OutGroup(group, m_state);
    if (outGroup->m_pins.count(pin))
        throw stringf(
            "Morvel::Task::addOutputPin: The output group [%s] of Task [%s] already has an output pin named [%s].",
            group.c_str(), m_name.c_str(), pin.c_str());
    // Unlike an input pin, an output pin is stored by name only; no order of adding is recorded.
    outGroup->m_pins[pin] = new OutPin(pin, type, outGroup);
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

// Cuts the pin's connection, takes it out of both containers of its group, ends the use of medias
// left in its slots and then deletes it. Unknown names throw before anything has changed.
void Task::removeInputPin(const std::string& group, const std::string& pin)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::removeInputPin(%s,%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), pin.c_str(), m_name.c_str());
    const auto foundGroup = m_state->m_inGroups.find(group);
    if (foundGroup == m_state->m_inGroups.end())
        throw stringf("Morvel::Task::removeInputPin(%s,%s): The Task [%s] does not have a input group [%s].",
                      group.c_str(), pin.c_str(), m_name.c_str(), group.c_str());
    InGroup* inGroup = foundGroup->second;
    const auto foundPin = inGroup->m_pins.find(pin);
    if (foundPin == inGroup->m_pins.end())
        throw stringf("Morvel::Task::removeInputPin(%s,%s): The input group [%s] of Task [%s] does not have an input "
                      "pin [%s].",
                      group.c_str(), pin.c_str(), group.c_str(), m_name.c_str(), pin.c_str());
    InPin* inPin = foundPin->second;
    if (OutPin* source = inPin->m_source) {
        auto& consumers = source->m_consumers;
        consumers.erase(std::remove(consumers.begin(), consumers.end(), inPin), consumers.end());
        inPin->m_source = nullptr;
        // Both ends of the connection are cut before this call, since the link may have been the
        // only one joining the two tasks.
        m_state->m_graph->maybeSplit(m_state, source->m_group->m_owner);
    }
    const auto ordered = std::find(inGroup->m_order.begin(), inGroup->m_order.end(), inPin);
    if (ordered == inGroup->m_order.end())
        throw stringf("Morvel::Task::removeInputPin(%s,%s): Internal error: Could not find the pin in the ordering.",
                      group.c_str(), pin.c_str());
    inGroup->m_order.erase(ordered);
    // Nothing below may read `pin`: removeInputGroup passes a reference to this entry's own key,
    // which dies with the entry.
    inGroup->m_pins.erase(foundPin);
    // Medias still held by the pin have their use ended while the slots can be read; an empty slot
    // is null.
    for (std::size_t i = 0; i < inPin->m_slots.size(); ++i) {
        if (inPin->m_slots[i])
            endMediaUsage(inPin->m_slots[i]);
    }
    delete inPin;
    // Keeps the rule that a listed group has at least one pin; removeInputGroup relies on it both
    // to end its loop and to read the first pin.
    if (inGroup->m_pins.empty()) {
        m_state->m_inGroups.erase(foundGroup);
        delete inGroup;
    }
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

void Task::removeOutputPin(const std::string& group, const std::string& pin)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::removeOutputPin(%s,%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), pin.c_str(), m_name.c_str());
    const auto foundGroup = m_state->m_outGroups.find(group);
    if (foundGroup == m_state->m_outGroups.end())
        throw stringf("Morvel::Task::removeOutputPin(%s,%s): The Task [%s] does not have a output group [%s].",
                      group.c_str(), pin.c_str(), m_name.c_str(), group.c_str());
    OutGroup* outGroup = foundGroup->second;
    const auto foundPin = outGroup->m_pins.find(pin);
    if (foundPin == outGroup->m_pins.end())
        throw stringf(
            "Morvel::Task::removeOutputPin(%s,%s): The output group [%s] of Task [%s] does not have an output "
            "pin [%s].",
            group.c_str(), pin.c_str(), group.c_str(), m_name.c_str(), pin.c_str());
    // Connected input pins point back at this one, so their links are cleared before it is
    // deleted; otherwise they would dangle.
    for (InPin* consumer : foundPin->second->m_consumers)
        consumer->m_source = nullptr;
    // Deleted before the erase, which invalidates foundPin. Here too `pin` may be the entry's own
    // key and must not be read after the erase.
    delete foundPin->second;
    outGroup->m_pins.erase(foundPin);
    if (outGroup->m_pins.empty()) {
        m_state->m_outGroups.erase(foundGroup);
        delete outGroup;
    }
    s.notifyMonitors(MORVEL_STRUCTURE_CHANGED);
}

void Task::removeInputGroup(const std::string& group)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::removeInputGroup(%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), m_name.c_str());
    if (!m_state->m_inGroups.count(group))
        throw stringf("Morvel::Task::removeInputGroup(%s): The Task [%s] does not have a input group with that name.",
                      group.c_str(), m_name.c_str());
    // Each round removes the first pin in the map and the last one takes the group along: three
    // pins take three rounds, then count gives 0. Asking count first keeps operator[] from
    // inserting a null group. The inner call locks the framework mutex again while it is held
    // here, so the mutex must allow nested locking by one thread.
    while (m_state->m_inGroups.count(group))
        removeInputPin(group, m_state->m_inGroups[group]->m_pins.begin()->first);
}

void Task::removeOutputGroup(const std::string& group)
{
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    if (!stopped(m_state))
        throw stringf("Morvel::Task::removeOutputGroup(%s): The graph containing the Task [%s] is not stopped.",
                      group.c_str(), m_name.c_str());
    if (!m_state->m_outGroups.count(group))
        throw stringf("Morvel::Task::removeOutputGroup(%s): The Task [%s] does not have a output group with that name.",
                      group.c_str(), m_name.c_str());
    // Ends because removeOutputPin erases the group together with its last pin; it needs the same
    // nested locking.
    while (m_state->m_outGroups.count(group))
        removeOutputPin(group, m_state->m_outGroups[group]->m_pins.begin()->first);
}

void Task::getInputGroups(std::vector<std::string>& list) const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    keys(m_state->m_inGroups, list);
}

void Task::getOutputGroups(std::vector<std::string>& list) const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    keys(m_state->m_outGroups, list);
}

namespace {

// Uses find, not operator[], so that a query never creates a group. The caller holds the framework
// mutex for as long as it uses the result.
InGroup* inputGroupForQuery(TaskState* task, const std::string& group)
{
    const auto found = task->m_inGroups.find(group);
    if (found == task->m_inGroups.end())
        throw stringf("Morvel::Task::getInputPins(%s): The Task [%s] does not have such an input group.", group.c_str(),
                      task->m_task->getName().c_str());
    return found->second;
}

} // namespace

void Task::getInputPins(const std::string& group, std::vector<std::string>& list) const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    // The lookup is evaluated before keys clears the list, so an unknown group throws with the
    // caller's list unchanged.
    keys(inputGroupForQuery(m_state, group)->m_pins, list);
}

// Follows the order of adding: pins added as "b", "a" come back as "b", "a". An unknown group
// throws after the list has been cleared.
void Task::getOrderedInputPins(const std::string& group, std::vector<std::string>& list) const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    list.clear();
    for (InPin* pin : inputGroupForQuery(m_state, group)->m_order)
        list.push_back(pin->m_name);
}

void Task::getOutputPins(const std::string& group, std::vector<std::string>& list) const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    const auto found = m_state->m_outGroups.find(group);
    if (found == m_state->m_outGroups.end())
        throw stringf("Morvel::Task::getOutputPins(%s): The Task [%s] does not have such an output group.",
                      group.c_str(), m_name.c_str());
    keys(found->second->m_pins, list);
}

// A snapshot: the state can move on once the mutex is released, so the answer may be out of date
// when the caller reads it.
std::string Task::getGraphState() const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    switch (m_state->m_graph->m_state) {
    case MorvelGraph::Stopped:
        return MORVEL_GRAPH_STOPPED;
    case MorvelGraph::Commencing:
        return MORVEL_GRAPH_COMMENCING;
    case MorvelGraph::Running:
        return MORVEL_GRAPH_RUNNING;
    case MorvelGraph::Concluding:
        return MORVEL_GRAPH_CONCLUDING;
    case MorvelGraph::ConcludingBadly:
        return MORVEL_GRAPH_CONCLUDINGBADLY;
    }
    return MORVEL_GRAPH_UNKNOWN;
}

Statistics::OneD& Task::getTaskStats()
{
    Crell::Mutex::Guard guard(state().m_mutex);
    // Without this the newest steps would be missing: the batch hands itself on only when a value
    // is added, at 64 values or by age, so up to 63 could stay behind in a task that has stopped
    // stepping. The framework mutex guards the batch.
    m_state->m_statsBatch.flush();
    return m_state->m_stats;
}

Statistics::OneD& Task::getInputGroupStats(const std::string& group)
{
    Crell::Mutex::Guard guard(state().m_mutex);
    const auto found = m_state->m_inGroups.find(group);
    if (found == m_state->m_inGroups.end())
        throw stringf("Morvel::Task::getInputGroupStats(%s): The Task does not have such an input group.",
                      group.c_str());
    // Same flush as for the task. The statistics are reached through the InGroup, which is deleted
    // with its last pin.
    found->second->m_statsBatch.flush();
    return found->second->m_stats;
}

// Holds the mutex for the whole listing, so it shows one consistent structure. The widths are
// minimums: a pin name of 25 characters moves its type 5 columns to the right.
void Task::printSpecifications() const
{
    Crell::Mutex::Guard guard(state().m_mutex);
    std::printf("Pin Specifications for Task \"%s\":\n", m_name.c_str());
    std::printf("%6s %-20s%-20s%s\n", "IN/OUT", "GROUP", "PIN", "TYPE");
    for (const auto& group : m_state->m_inGroups) {
        for (const auto& pin : group.second->m_pins)
            std::printf("%6s %-20s%-20s%s\n", "in", group.first.c_str(), pin.first.c_str(), pin.second->m_type.c_str());
    }
    for (const auto& group : m_state->m_outGroups) {
        for (const auto& pin : group.second->m_pins)
            std::printf("%6s %-20s%-20s%s\n", "out", group.first.c_str(), pin.first.c_str(),
                        pin.second->m_type.c_str());
    }
}

// Passes the message to the first callback that is set, in the order tested below; callback2 gets
// no code. isError chooses the prefix and is handed on, but the graph's state is not changed here.
void Task::reportError(bool isError, const std::string& text, int code)
{
    MorvelGraph::ConcludeCallback callback = nullptr;
    MorvelGraph::ConcludeCallback2 callback2 = nullptr;
    MorvelGraph::ConcludeCallbackUser callbackUser = nullptr;
    void* userData = nullptr;
    std::string message = isError ? "Error: " : "Warning: ";
    {
        Crell::Mutex::Guard guard(state().m_mutex);
        MorvelGraph* graph = m_state->m_graph;
        // Prefix, the graph's report and the new text are joined in that order; the report is
        // graph data, so it is read under the mutex like the callbacks.
        message += graph->m_report + text;
        callback = graph->m_callback;
        callback2 = graph->m_callback2;
        callbackUser = graph->m_callbackUser;
        userData = graph->m_userData;
    }
    // The callback runs without the framework mutex, as it does when a graph concludes.
    if (callback)
        callback(isError, message, code);
    else if (callback2)
        callback2(isError, message);
    else if (callbackUser)
        callbackUser(userData, isError, message, code);
    else {
        Crell::Thread::logf("%s\n", message.c_str());
        std::printf("\tWARNING: concludeCallback function is not set for Morvel task: %s.", m_name.c_str());
    }
}

// Returns its text whether or not it is logged. A negative n gives an error text and counts
// nothing. With 5 drops in the task and 10 in the graph, n = 3 reports 3, 8 and 13.
std::string Task::addDroppedMedias(int n)
{
    if (n < 0)
        return stringf("ERROR: found a negative number for dropped medias (%d).\n", n);
    std::uint32_t graphTotal;
    {
        Crell::Mutex::Guard guard(state().m_mutex);
        m_droppedMedias += static_cast<std::uint32_t>(n);
        m_state->m_graph->m_droppedMedias += static_cast<std::uint32_t>(n);
        graphTotal = m_state->m_graph->m_droppedMedias;
    }
    std::string dateTime = Crell::getDateTime();
    const std::string text =
        stringf("WARNING: Morvel task %s dropped %d medias for a total of %d in this task and %d in "
                "this graph @%s.",
                m_name.c_str(), n, static_cast<int>(m_droppedMedias), static_cast<int>(graphTotal), dateTime.c_str());
    if (gMorvelVerbose)
        Crell::Thread::logf("%s\n", text.c_str());
    return text;
}

// Receivers run one after another on the caller's thread, so the call lasts until the last has
// returned; one that throws keeps those after it from being called.
void Task::synchNotify(std::int64_t value)
{
    for (TaskState* receiver : m_state->m_synchReceivers)
        receiver->m_task->synchReceive(value);
}

void Task::sendNotify(const std::map<std::string, std::string>& values)
{
    for (TaskState* receiver : m_state->m_synchReceivers)
        receiver->m_task->receiveNotify(values);
}

// Needs only the mutex, not a stopped graph, so it can be called while the graph runs.
void Task::setPriorityOffset(std::int64_t offset)
{
    Crell::Mutex::Guard guard(state().m_mutex);
    m_state->m_priorityOffset = offset;
}

void Task::scheduleNextProduction()
{
    // Asked from inside its own production step: the step's worker applies it after the step.
    ThreadContext* context = ThreadContext::current();
    // A null m_group tells a production step from one working on an input group. Calls from other
    // threads, from other tasks' steps or from this task's input steps go on to the scheduler
    // below.
    if (context && context->m_task == m_state && context->m_group == nullptr && m_state->m_isSource) {
        // A flag, not a count: asking several times within one step equals asking once.
        context->m_productionAsked = true;
        return;
    }
    MorvelState& s = state();
    Crell::Mutex::Guard guard(s.m_mutex);
    // Requires the framework mutex, taken above. The returned bool is dropped, so the caller does
    // not learn whether the suggestion was taken up.
    s.m_scheduler->suggestProduction(m_state);
}

} // namespace Morvel
