#pragma once

#include "IDiagnosticTestEntry.h"
#include "IDomainDiagnostics.h"

#include <memory>

// Registers its test with the domain on construction and unregisters it on destruction; a
// failure to unregister is logged, not fatal.
class DiagnosticTestEntry : public IDiagnosticTestEntry {
public:
    DiagnosticTestEntry(std::shared_ptr<IDiagnosticTest> test, std::shared_ptr<IDomainDiagnostics> diagnostics);
    ~DiagnosticTestEntry() override;

    DiagnosticTestEntry(const DiagnosticTestEntry&) = delete;
    DiagnosticTestEntry& operator=(const DiagnosticTestEntry&) = delete;

    DiagnosticTestResult rerun() const override;

private:
    std::shared_ptr<IDiagnosticTest> m_test;
    std::shared_ptr<IDomainDiagnostics> m_diagnostics;
};
