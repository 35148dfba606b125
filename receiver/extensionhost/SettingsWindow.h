#pragma once

#include "CustomInvokerT.h"
#include "DiagnosticWindow.h"
#include "IDomainSettings.h"
#include "ISettingsWindow.h"

#include <QObject>

#include <memory>

// ISettingsWindow over the host's options-window domain. Belongs to the UI thread (its creator
// moves it there); a DiagnosticWindow exists only when the domain offers diagnostics.
class SettingsWindow : public CustomInvokerT<QObject>, public ISettingsWindow {
public:
    // Throws Utilities::Exception "Invalid domain" for a null domain.
    explicit SettingsWindow(std::shared_ptr<IDomainSettings> domain);

    std::future<std::shared_ptr<IQWidgetPage>> createPage(std::string name) override;
    std::future<std::shared_ptr<IQMLPage>> createQMLPage(std::string name, std::string source) override;
    bool isAdminSettings() const override;
    std::shared_ptr<IDiagnosticsWindow> getDiagnostics() const override;
    std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) override;
    QWidget* widget() const override;

private:
    std::shared_ptr<IDomainSettings> m_domain;
    std::shared_ptr<DiagnosticWindow> m_diagnosticsWindow;
};
