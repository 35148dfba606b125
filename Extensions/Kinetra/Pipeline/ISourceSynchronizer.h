#pragma once

namespace Pipeline {

// An extension point called after every blocking wait of a pacing controller that holds one.
// Nothing in the system implements it yet; controllers without one skip the call.
class ISourceSynchronizer {
public:
    virtual ~ISourceSynchronizer() = default;
    virtual void synchronize() = 0;
};

} // namespace Pipeline
