#pragma once

#include "receiver/connection/ITask.h"
#include "utilities/Log/LogLevel.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"

#include <exception>
#include <sstream>
#include <string>

// A named step whose perform and undo are wrapped in logging hooks: a "Started" line, then the
// work, then a "Finished" line, all in one protected region; an exception of the std::exception
// family (Ice's and Utilities::Exception included) is logged by the failed hook and rethrown
// unchanged, others pass through unlogged. Every line, a failure's too, is written at INFO, so the
// task lines of one connection read as one trace; below INFO a hook costs one comparison and
// formats nothing. The lines carry no method name: "<prefix> <name> Started <postfix>".
template <typename... Args> class Task : public ITask<Args...> {
public:
    void perform(Args... args) override
    {
        try {
            startingTask(args..., m_name);
            onPerform(args...);
            finishedTask(args..., m_name);
        } catch (const std::exception& e) {
            taskFailed(args..., m_name, e.what());
            throw;
        }
    }

    void undo(Args... args) override
    {
        try {
            startingUndoTask(args..., m_name);
            onUndo(args...);
            finishedUndoTask(args..., m_name);
        } catch (const std::exception& e) {
            undoTaskFailed(args..., m_name, e.what());
            throw;
        }
    }

    const std::string& name() const { return m_name; }

protected:
    explicit Task(std::string name) : m_name(std::move(name)) {}

    virtual void onPerform(Args... args) = 0;
    virtual void onUndo(Args... args) = 0;

    virtual void startingTask(Args... args, const std::string& name)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getPrefix(args...), name, " Started", getPostFix(args...));
        }
    }
    virtual void finishedTask(Args... args, const std::string& name)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getPrefix(args...), name, " Finished", getPostFix(args...));
        }
    }
    virtual void taskFailed(Args... args, const std::string& name, const std::string& error)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getPrefix(args...), name, " failed with error: " + error,
                      getPostFix(args...));
        }
    }
    virtual void startingUndoTask(Args... args, const std::string& name)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getUndoPrefix(args...), name, " Started", getPostFix(args...));
        }
    }
    virtual void finishedUndoTask(Args... args, const std::string& name)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getUndoPrefix(args...), name, " Finished", getPostFix(args...));
        }
    }
    virtual void undoTaskFailed(Args... args, const std::string& name, const std::string& error)
    {
        if (g_logger.isEnabled(Utilities::Log::INFO)) {
            writeLine(Utilities::Log::INFO, getUndoPrefix(args...), name, " failed with error: " + error,
                      getPostFix(args...));
        }
    }

    virtual std::string getPrefix(Args...) const { return std::string(); }
    virtual std::string getUndoPrefix(Args...) const { return std::string(); }
    virtual std::string getPostFix(Args...) const { return std::string(); }

    // Each hook compares the level before it builds any part, so a hidden line costs one
    // comparison.
    static void writeLine(Utilities::Log::Level level, const std::string& prefix, const std::string& name,
                          const std::string& event, const std::string& postfix)
    {
        std::wostringstream line;
        line << Utilities::Log::levelWord(level);
        Utilities::Log::appendNarrow(line, prefix + " " + name + event + " " + postfix);
        line << L'\n';
        g_logger.logMessage(line.str());
    }

private:
    const std::string m_name;
};
