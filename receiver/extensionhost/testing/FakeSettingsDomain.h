#pragma once

#include "receiver/extensionhost/IDomainDiagnostics.h"
#include "receiver/extensionhost/IDomainSettings.h"

#include <QPointer>
#include <QTabWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ExtensionHostTesting {

// An options window for the settings service: pages become tabs of a real QTabWidget; every call
// is recorded with the thread-independent facts a test checks.
class FakeSettingsDomain : public IDomainSettings {
public:
    struct Removal {
        QString caption;
        QWidget* widget;
    };

    explicit FakeSettingsDomain(std::shared_ptr<IDomainDiagnostics> diagnostics = nullptr)
        : m_diagnostics(std::move(diagnostics)), m_window(new QTabWidget)
    {
    }
    ~FakeSettingsDomain() override { delete m_window.data(); }

    void addPage(QString caption, QWidget* widget) override { m_window->addTab(widget, caption); }
    void removePage(QString caption, QWidget* widget) override
    {
        removals.push_back({caption, widget});
        if (widget != nullptr) {
            m_window->removeTab(m_window->indexOf(widget));
            delete widget;
        }
    }
    bool isAdmin() override { return false; }
    bool supportsQML() override { return false; }
    std::shared_ptr<IDomainDiagnostics> diagnostics() override { return m_diagnostics; }
    QWidget* widget() override { return m_window.data(); }

    QTabWidget& window() { return *m_window; }

    std::vector<Removal> removals;

private:
    std::shared_ptr<IDomainDiagnostics> m_diagnostics;
    QPointer<QTabWidget> m_window;
};

// A test registry that keeps the registered tests and runs them on request.
class FakeDiagnostics : public IDomainDiagnostics {
public:
    void registerTest(std::shared_ptr<IDiagnosticTest> test) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registered.push_back(std::move(test));
    }
    void unregisterTest(std::shared_ptr<IDiagnosticTest> test) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failUnregister) {
            throw std::runtime_error("registry is closed");
        }
        for (auto it = registered.begin(); it != registered.end(); ++it) {
            if (*it == test) {
                registered.erase(it);
                return;
            }
        }
    }
    DiagnosticTestResult rerunTest(std::shared_ptr<IDiagnosticTest> test) override { return test->run(); }

    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return registered.size();
    }

    bool failUnregister = false;
    std::vector<std::shared_ptr<IDiagnosticTest>> registered;

private:
    std::mutex m_mutex;
};

} // namespace ExtensionHostTesting
