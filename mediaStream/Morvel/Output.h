#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <string>

namespace Morvel {

// What a task's process or produce step pushes its results into. The pushes are collected during
// the step and propagated to the connected input pins once it has returned. Used only on the
// thread running the step.
class Output {
public:
    virtual ~Output() = default;
    // Adds a usage for the push; the caller keeps its own. A null media, an unknown group or pin
    // or a media of another type than the pin's is thrown as text.
    virtual void push(const std::string& group, const std::string& pin, Media* media) = 0;
};

} // namespace Morvel
