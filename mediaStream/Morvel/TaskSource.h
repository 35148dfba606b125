#pragma once

#include "mediaStream/Morvel/Task.h"

namespace Morvel {

// A task that makes medias on its own: the framework calls produce() on a worker thread whenever
// a production was asked for (scheduleNextProduction), at most one at a time. Never concurrent.
class TaskSource : public Task {
public:
    TaskSource(const std::string& name, const std::string& className);

    // A source has no inputs: a call is thrown as text.
    bool process(const std::string& group, const std::vector<Media*>& medias, Output& output) override;
    // Makes and pushes medias; returns false to ask for the graph to stop.
    virtual bool produce(Output& output) = 0;
};

} // namespace Morvel
