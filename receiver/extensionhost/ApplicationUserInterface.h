#pragma once

#include "CustomInvokerT.h"
#include "IUserInterface.h"

#include <QObject>

// The application-level user-interface services: the settings window, no taskbar, and work run
// on the UI thread. Belongs to the UI thread; operations from any thread.
class ApplicationUserInterface : public CustomInvokerT<QObject>, public IUserInterface {
public:
    explicit ApplicationUserInterface(std::shared_ptr<ISettingsWindow> settings);

    std::shared_ptr<ITaskbar> taskbar() override;
    std::shared_ptr<ISettingsWindow> settings() override;
    std::future<void> runOnUIThread(std::function<void()> fn) override;

private:
    std::shared_ptr<ISettingsWindow> m_settings;
    std::shared_ptr<ITaskbar> m_taskbar;
};
