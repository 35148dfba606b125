/*
 * Has execute() build the entry, whose constructor registers the test, so a registration that
 * throws reaches the caller through the future.
 */
#include "DiagnosticWindow.h"

#include "DiagnosticTestEntry.h"

DiagnosticWindow::DiagnosticWindow(std::shared_ptr<IDomainDiagnostics> diagnostics)
    : m_diagnostics(std::move(diagnostics))
{
}

std::future<std::shared_ptr<IDiagnosticTestEntry>> DiagnosticWindow::addTest(std::shared_ptr<IDiagnosticTest> test)
{
    return execute<std::shared_ptr<IDiagnosticTestEntry>>(0, [diagnostics = m_diagnostics, test = std::move(test)] {
        return std::shared_ptr<IDiagnosticTestEntry>(std::make_shared<DiagnosticTestEntry>(test, diagnostics));
    });
}
