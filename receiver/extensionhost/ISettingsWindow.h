#pragma once

#include "IDiagnosticsWindow.h"
#include "IQMLPage.h"
#include "IQWidgetPage.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

// The options window as extensions see it. Operations returning a future run on the UI thread and
// may be called from any thread; the others answer on the caller's thread.
class ISettingsWindow {
public:
    virtual ~ISettingsWindow() = default;
    // A new empty page with caption name; releasing the last reference takes it off the window.
    virtual std::future<std::shared_ptr<IQWidgetPage>> createPage(std::string name) = 0;
    // Always an empty pointer on this host.
    virtual std::future<std::shared_ptr<IQMLPage>> createQMLPage(std::string name, std::string source) = 0;
    virtual bool isAdminSettings() const = 0;
    // Empty when the options window offers no diagnostics.
    virtual std::shared_ptr<IDiagnosticsWindow> getDiagnostics() const = 0;
    // Calls fn with the widget that holds the pages.
    virtual std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) = 0;
    virtual QWidget* widget() const = 0;
};
