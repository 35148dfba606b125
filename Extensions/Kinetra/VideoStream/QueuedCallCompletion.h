#pragma once

#include <Ice/Ice.h>

#include <functional>
#include <string>

// Collects the answer of one call that was queued, not awaited: only a failure is of interest,
// handed as its text to onFailure on the Ice client thread that received the answer.
class QueuedCallCompletion : public IceUtil::Shared {
public:
    using End = std::function<void(const Ice::AsyncResultPtr&)>;
    using OnFailure = std::function<void(const std::string&)>;

    // The callback to hand the call's begin_ function; end is the call's end_ function.
    static Ice::CallbackPtr callback(End end, OnFailure onFailure);

    void completed(const Ice::AsyncResultPtr& result);

private:
    QueuedCallCompletion(End end, OnFailure onFailure);

    End m_end;
    OnFailure m_onFailure;
};
