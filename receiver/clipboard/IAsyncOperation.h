#pragma once

// One piece of clipboard work, run once on an endpoint's operation thread. Held through
// std::shared_ptr: the queue shares it with its creator and the last owner destroys it. A
// concrete operation carries copies of its arguments and a shared reference to what it acts on.
namespace OrvClipboard {

class IAsyncOperation {
public:
    virtual void execute() = 0;
    virtual ~IAsyncOperation() = default;
};

} // namespace OrvClipboard
