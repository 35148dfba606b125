#pragma once

#include "receiver/connection/BaseLambdaTask.h"
#include "receiver/connection/TimedTask.h"

#include <memory>
#include <string>

namespace Utilities {
class DataTrackerHelper;
class ValueTracker;
} // namespace Utilities

// A step of the connect sequence. Its lines read "[Connect Task] <name> Started [0.01ms]",
// "[Reconnect Task] ..." while reconnecting and "[Disconnect Task] ..." when undone. Once
// initializeStats has run, each completed perform (and undo, if the task has one) adds its
// duration in milliseconds to a one-sample tracker named after the task; a failed call adds none.
// Held by the sequence as std::shared_ptr<ITask<bool>>; performed and undone by one thread at a
// time (the trackers lock themselves).
class ConnectTask : public BaseLambdaTask<TimedTask<bool>, bool> {
public:
    ConnectTask(std::string name, Function perform, Function undo);
    ~ConnectTask() override;

    // Creates "<name>_Perform" and, with an undo function, "<name>_Undo" under stats' node, with
    // blanks in the name turned into underscores. A second call replaces the task's trackers; the
    // earlier ones stay registered with the helper that made them.
    void initializeStats(Utilities::DataTrackerHelper& stats);

protected:
    void onPerform(bool reconnecting) override;
    void onUndo(bool reconnecting) override;
    std::string getPrefix(bool reconnecting) const override;
    std::string getUndoPrefix(bool reconnecting) const override;

private:
    std::shared_ptr<Utilities::ValueTracker> m_performTracker;
    std::shared_ptr<Utilities::ValueTracker> m_undoTracker;
};
