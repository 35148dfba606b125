#pragma once

#include "IDiagnosticTest.h"
#include "IDiagnosticTestEntry.h"

#include <future>
#include <memory>

// Where extensions register diagnostic tests; operations from any thread.
class IDiagnosticsWindow {
public:
    virtual ~IDiagnosticsWindow() = default;
    virtual std::future<std::shared_ptr<IDiagnosticTestEntry>> addTest(std::shared_ptr<IDiagnosticTest> test) = 0;
};
