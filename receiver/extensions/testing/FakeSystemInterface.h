#pragma once

#include "receiver/extensions/ILayoutMonitor.h"
#include "receiver/extensions/ISystemInterface.h"
#include "receiver/extensions/ISystemLogger.h"

#include <mutex>
#include <string>
#include <vector>

namespace ExtensionTesting {

// Keeps every printed line, so a test extension can report what happened to it through the
// contract itself. Any thread.
class RecordingLogger : public ISystemLogger {
public:
    void print(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }
    Utilities::Log::Level level() override { return Utilities::Log::DEBUG; }
    void registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>>) override {}
    void clearExpired() override { ++clearCount; }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int count(const std::string& line) const
    {
        int n = 0;
        for (const auto& l : lines()) {
            n += l == line;
        }
        return n;
    }
    int clearCount = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class CountingLayoutMonitor : public ILayoutMonitor {
public:
    void notifyEvent() override {}
    void addLayoutCallback(std::weak_ptr<std::function<void()>>) override {}
    void clearExpired() override { ++clearCount; }
    int clearCount = 0;
};

// A system interface over a chosen application folder with a recording logger; the optional
// services stay empty unless the test sets them.
class FakeSystemInterface : public ISystemInterface {
public:
    explicit FakeSystemInterface(std::string applicationPath) : m_applicationPath(std::move(applicationPath)) {}

    std::shared_ptr<ILayoutMonitor> layoutMonitor() override { return monitor; }
    std::shared_ptr<ISystemLogger> logger() override { return log; }
    std::shared_ptr<Utilities::IProperties> properties() override { return props; }
    std::shared_ptr<Utilities::Statistics> stats() override { return statistics; }
    std::string getApplicationPath() override { return m_applicationPath; }
    std::shared_ptr<IUserInterface> userInterface() override { return nullptr; }
    void initializeUIInterface(std::shared_ptr<ISettingsWindow>) override {}

    std::shared_ptr<RecordingLogger> log = std::make_shared<RecordingLogger>();
    std::shared_ptr<CountingLayoutMonitor> monitor;
    std::shared_ptr<Utilities::IProperties> props;
    std::shared_ptr<Utilities::Statistics> statistics;

private:
    std::string m_applicationPath;
};

} // namespace ExtensionTesting
