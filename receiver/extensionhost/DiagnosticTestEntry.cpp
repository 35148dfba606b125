#include "DiagnosticTestEntry.h"

#include "utilities/Log/LogStream.h"

#include <exception>

DiagnosticTestEntry::DiagnosticTestEntry(std::shared_ptr<IDiagnosticTest> test,
                                         std::shared_ptr<IDomainDiagnostics> diagnostics)
    : m_test(std::move(test)), m_diagnostics(std::move(diagnostics))
{
    if (m_diagnostics) {
        m_diagnostics->registerTest(m_test);
    }
}

DiagnosticTestEntry::~DiagnosticTestEntry()
{
    if (!m_diagnostics) {
        return;
    }
    // An extension drops its entries from wherever it likes; a domain that fails to forget a test
    // is no reason to end the program.
    try {
        m_diagnostics->unregisterTest(m_test);
    } catch (const std::exception& exception) {
        LOG_ERROR("unregistering a diagnostic test failed: " << exception.what());
    } catch (...) {
        LOG_ERROR("unregistering a diagnostic test failed");
    }
}

DiagnosticTestResult DiagnosticTestEntry::rerun() const
{
    if (!m_diagnostics) {
        return {};
    }
    return m_diagnostics->rerunTest(m_test);
}
