/*
 * Hands out the settings window given at construction and an empty taskbar pointer, since
 * m_taskbar is never assigned, and passes callers' work to execute().
 */
#include "ApplicationUserInterface.h"

ApplicationUserInterface::ApplicationUserInterface(std::shared_ptr<ISettingsWindow> settings)
    : m_settings(std::move(settings))
{
}

std::shared_ptr<ITaskbar> ApplicationUserInterface::taskbar()
{
    return m_taskbar;
}

std::shared_ptr<ISettingsWindow> ApplicationUserInterface::settings()
{
    return m_settings;
}

std::future<void> ApplicationUserInterface::runOnUIThread(std::function<void()> fn)
{
    return execute<void>(0, std::move(fn));
}
