#include "SettingsWindow.h"

#include "QWidgetPage.h"
#include "SettingsPage.h"

#include "utilities/Exception.h"

#include <QCoreApplication>
#include <QWidget>

using WidgetSettingsPage = SettingsPage<QWidgetPage<IQWidgetPage>>;

SettingsWindow::SettingsWindow(std::shared_ptr<IDomainSettings> domain) : m_domain(std::move(domain))
{
    if (!m_domain) {
        throw Utilities::Exception("SettingsWindow::SettingsWindow - Invalid domain");
    }
    if (std::shared_ptr<IDomainDiagnostics> diagnostics = m_domain->diagnostics()) {
        m_diagnosticsWindow = std::make_shared<DiagnosticWindow>(std::move(diagnostics));
        if (QCoreApplication* application = QCoreApplication::instance()) {
            m_diagnosticsWindow->moveToThread(application->thread());
        }
    }
}

std::future<std::shared_ptr<IQWidgetPage>> SettingsWindow::createPage(std::string name)
{
    return execute<std::shared_ptr<IQWidgetPage>>(0, [domain = m_domain, name = std::move(name)] {
        const QString caption = QString::fromStdString(name);
        auto* widget = new QWidget;
        QPointer<QWidget> guarded(widget);
        try {
            domain->addPage(caption, widget);
        } catch (...) {
            // The domain took no page, so nothing else owns the widget.
            delete widget;
            throw;
        }
        auto page = std::make_shared<WidgetSettingsPage>(caption, guarded);
        page->setDomain(domain);
        return std::shared_ptr<IQWidgetPage>(std::move(page));
    });
}

std::future<std::shared_ptr<IQMLPage>> SettingsWindow::createQMLPage(std::string, std::string)
{
    return execute<std::shared_ptr<IQMLPage>>(0, [] { return std::shared_ptr<IQMLPage>(); });
}

bool SettingsWindow::isAdminSettings() const
{
    return m_domain->isAdmin();
}

std::shared_ptr<IDiagnosticsWindow> SettingsWindow::getDiagnostics() const
{
    return m_diagnosticsWindow;
}

std::future<void> SettingsWindow::runOnUiThread(std::function<void(QWidget*)> fn)
{
    return execute<void>(0, [domain = m_domain, fn = std::move(fn)] {
        if (!fn) {
            throw std::bad_function_call();
        }
        fn(domain->widget());
    });
}

QWidget* SettingsWindow::widget() const
{
    return m_domain->widget();
}
