#pragma once

#include "IDiagnosticTest.h"

#include <memory>

// The host's registry of diagnostic tests behind a settings domain. No domain of this host
// implements it; see SettingsWindow.
class IDomainDiagnostics {
public:
    virtual ~IDomainDiagnostics() = default;
    virtual void registerTest(std::shared_ptr<IDiagnosticTest> test) = 0;
    virtual void unregisterTest(std::shared_ptr<IDiagnosticTest> test) = 0;
    // Runs the test again and answers its result.
    virtual DiagnosticTestResult rerunTest(std::shared_ptr<IDiagnosticTest> test) = 0;
};
