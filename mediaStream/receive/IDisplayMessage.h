#pragma once

#include <functional>
#include <string>

namespace MediaStream {

// The process-wide message display (the object registered as "UIDirector" implements it): shows
// a sender's notification without waiting for the user. closed runs once the box is gone (any
// thread); a display that shows nothing runs it at once.
class IDisplayMessage {
public:
    virtual ~IDisplayMessage() = default;
    virtual void show(int reason, const std::string& text, std::function<void()> closed) = 0;
};

} // namespace MediaStream
