#pragma once

#include "utilities/Exception.h"

// Thrown by a wait function with a limit that gave up: "No Jobs to even do".
class JobTimeoutExeception : public Utilities::Exception {
public:
    JobTimeoutExeception() : Utilities::Exception("No Jobs to even do") {}
};

// Thrown to a worker asking for work, and held by the future of a job added, once the queue has
// shut down: "Job queue not active".
class QueueShutdownException : public Utilities::Exception {
public:
    QueueShutdownException() : Utilities::Exception("Job queue not active") {}
};
