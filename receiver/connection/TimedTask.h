#pragma once

#include "receiver/connection/Task.h"
#include "utilities/Statistics/StdTimer.h"

#include <chrono>
#include <sstream>

// A task whose lines end with the steady-clock time since its timer started: "[12.5ms]". The
// timer starts when the task is made and again right after each "Started" line is written, so a
// "Finished" or failed line shows the duration of that perform or undo, and a "Started" line the
// time since the task was made or last started.
template <typename... Args> class TimedTask : public Task<Args...> {
protected:
    explicit TimedTask(std::string name) : Task<Args...>(std::move(name)) {}

    void startingTask(Args... args, const std::string& name) override
    {
        Task<Args...>::startingTask(args..., name);
        m_timer.start();
    }
    void startingUndoTask(Args... args, const std::string& name) override
    {
        Task<Args...>::startingUndoTask(args..., name);
        m_timer.start();
    }
    std::string getPostFix(Args...) const override
    {
        std::ostringstream text;
        text << "[" << m_timer.elapsed() << "ms]";
        return text.str();
    }

private:
    Utilities::StdTimer<std::chrono::milliseconds> m_timer;
};
