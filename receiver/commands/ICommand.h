#pragma once

namespace Receiver {

// One request to a session, built for it and dispatched once right away by its caller (the UI
// director, on the UI thread).
class ICommand {
public:
    virtual void dispatch() = 0;
    virtual ~ICommand() = default;
};

} // namespace Receiver
