#pragma once

#include "IDiagnosticTest.h"

// A registered test, registered for exactly the entry's lifetime.
class IDiagnosticTestEntry {
public:
    virtual ~IDiagnosticTestEntry() = default;
    virtual DiagnosticTestResult rerun() const = 0;
};
