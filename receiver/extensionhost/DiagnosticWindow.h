#pragma once

#include "CustomInvokerT.h"
#include "IDiagnosticsWindow.h"
#include "IDomainDiagnostics.h"

#include <QObject>

#include <memory>

// IDiagnosticsWindow over a domain's test registry. Belongs to the UI thread; addTest from any.
class DiagnosticWindow : public CustomInvokerT<QObject>, public IDiagnosticsWindow {
public:
    explicit DiagnosticWindow(std::shared_ptr<IDomainDiagnostics> diagnostics);

    std::future<std::shared_ptr<IDiagnosticTestEntry>> addTest(std::shared_ptr<IDiagnosticTest> test) override;

private:
    std::shared_ptr<IDomainDiagnostics> m_diagnostics;
};
