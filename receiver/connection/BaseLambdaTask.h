#pragma once

#include <functional>
#include <string>
#include <utility>

// A task whose work is two function objects. An empty perform function fails the step with
// std::bad_function_call; without an undo function, undo does nothing and writes nothing.
template <typename Base, typename... Args> class BaseLambdaTask : public Base {
public:
    using Function = std::function<void(Args...)>;

    BaseLambdaTask(std::string name, Function perform, Function undo)
        : Base(std::move(name)), m_perform(std::move(perform)), m_undo(std::move(undo))
    {
    }

    bool hasUndo() const { return static_cast<bool>(m_undo); }

protected:
    void onPerform(Args... args) override { m_perform(args...); }
    void onUndo(Args... args) override
    {
        if (m_undo) {
            m_undo(args...);
        }
    }

    void startingUndoTask(Args... args, const std::string& name) override
    {
        if (m_undo) {
            Base::startingUndoTask(args..., name);
        }
    }
    void finishedUndoTask(Args... args, const std::string& name) override
    {
        if (m_undo) {
            Base::finishedUndoTask(args..., name);
        }
    }
    void undoTaskFailed(Args... args, const std::string& name, const std::string& error) override
    {
        if (m_undo) {
            Base::undoTaskFailed(args..., name, error);
        }
    }

    Function m_perform;
    Function m_undo;
};
