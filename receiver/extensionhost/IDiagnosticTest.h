#pragma once

#include <string>

// What one run of a diagnostic test found.
struct DiagnosticTestResult {
    bool passed = false;
    std::string detail;
};

// A check an extension registers with the host's diagnostics, run by the host when it chooses.
// No domain of this host runs tests; the contract exists for extensions that offer them.
class IDiagnosticTest {
public:
    virtual ~IDiagnosticTest() = default;
    virtual std::string name() const = 0;
    virtual DiagnosticTestResult run() = 0;
};
