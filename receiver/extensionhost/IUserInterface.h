#pragma once

#include "ISettingsWindow.h"
#include "ITaskbar.h"

#include <functional>
#include <future>
#include <memory>

// The application-level user-interface services offered to extensions. Any thread.
class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // Empty on this host.
    virtual std::shared_ptr<ITaskbar> taskbar() = 0;
    virtual std::shared_ptr<ISettingsWindow> settings() = 0;
    // Runs fn on the UI thread; the future is ready when it has run, or carries its exception.
    virtual std::future<void> runOnUIThread(std::function<void()> fn) = 0;
};
