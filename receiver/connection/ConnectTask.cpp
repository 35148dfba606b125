/*
 * Runs one connect step's perform and undo functions and times them. Until initializeStats has
 * run, both trackers are null and the functions run untimed. After that each call starts its
 * timer, runs the function and marks the time only once the function has returned, so an exception
 * passes through without leaving a sample.
 */
#include "receiver/connection/ConnectTask.h"

#include "utilities/Cxx.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/Statistics/ValueTracker.h"

ConnectTask::ConnectTask(std::string name, Function perform, Function undo)
    : BaseLambdaTask<TimedTask<bool>, bool>(std::move(name), std::move(perform), std::move(undo))
{
}

// The trackers go before the functions, as they were made after them.
ConnectTask::~ConnectTask()
{
    m_undoTracker.reset();
    m_performTracker.reset();
}

void ConnectTask::initializeStats(Utilities::DataTrackerHelper& stats)
{
    // A task named "Open Port" gets the tracker Open_Port_Perform.
    const std::string base = Cxx::replace(name(), " ", "_");
    m_performTracker = stats.createTracker<Utilities::ValueTracker>(base + "_Perform", 1);
    if (hasUndo()) {
        m_undoTracker = stats.createTracker<Utilities::ValueTracker>(base + "_Undo", 1);
    }
}

void ConnectTask::onPerform(bool reconnecting)
{
    if (m_performTracker) {
        m_performTracker->startTimer();
    }
    m_perform(reconnecting);
    if (m_performTracker) {
        m_performTracker->markTime();
    }
}

void ConnectTask::onUndo(bool reconnecting)
{
    if (m_undoTracker) {
        m_undoTracker->startTimer();
    }
    // An empty undo function is skipped here, while m_perform is called without such a check.
    if (m_undo) {
        m_undo(reconnecting);
    }
    if (m_undoTracker) {
        m_undoTracker->markTime();
    }
}

std::string ConnectTask::getPrefix(bool reconnecting) const
{
    return reconnecting ? "[Reconnect Task]" : "[Connect Task]";
}

std::string ConnectTask::getUndoPrefix(bool) const
{
    return "[Disconnect Task]";
}
