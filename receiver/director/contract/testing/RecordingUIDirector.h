#pragma once

#include "receiver/director/contract/IUiDirector.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// A UI director that writes down what the input system and the control panel's launcher asked of
// it and hands out the control panel a test gives it.
class RecordingUIDirector : public IUiDirector {
public:
    void slotQuasiKey(int keyCode) override { calls.push_back("slotQuasiKey " + std::to_string(keyCode)); }
    void slotQuasiMode(bool on) override { calls.push_back(std::string("slotQuasiMode ") + (on ? "1" : "0")); }
    void handleVirtualMouseActivated(bool on) override
    {
        calls.push_back(std::string("handleVirtualMouseActivated ") + (on ? "1" : "0"));
    }
    void showToolbar() override { calls.push_back("showToolbar"); }
    void hideToolbar() override { calls.push_back("hideToolbar"); }

    // The application's calls are not the input system's; they are left alone.
    void showMainUI() override {}
    void activate() override {}
    void deactivate() override {}
    void disconnectAll() override { launcherCalls.push_back("disconnectAll"); }
    void connectAll() override { launcherCalls.push_back("connectAll"); }
    // The control panel's launcher calls, written down apart from the input system's.
    void connectToSender(const std::string& host) override
    {
        launcherCalls.push_back("connectToSender " + host);
        if (onConnectToSender) {
            onConnectToSender(host);
        }
    }
    int countActiveSessions() override { return activeSessions; }
    bool refreshDirectoryModeHostNames() override
    {
        launcherCalls.push_back("refreshDirectoryModeHostNames");
        return refreshes;
    }
    QString directoryFile() override { return QString::fromStdString(directory); }
    void chooseDirectoryFile() override
    {
        launcherCalls.push_back("chooseDirectoryFile");
        directory = chosenDirectory;
    }
    int countAllSessions() const override { return static_cast<int>(hostnames.size()); }
    QString sessionHostname(int id) override
    {
        return id >= 0 && id < static_cast<int>(hostnames.size()) ? QString::fromStdString(hostnames[id])
                                                                  : QString("Invalid session");
    }
    void stopReceiver() override {}
    void hideSettingsWindow() override {}
    void showErrorDialogs() override {}
    void hideErrorDialogs() override {}
    ControlForm* getControlPanel() override { return controlPanel; }

    std::vector<std::string> calls;
    std::vector<std::string> launcherCalls;
    // What the director does at once with a connect request (a refusal, say); nothing when empty.
    std::function<void(const std::string&)> onConnectToSender;
    int activeSessions = 0;
    std::vector<std::string> hostnames;
    // Directory mode: the file, the one the chooser picks, and the refresh's answer.
    std::string directory;
    std::string chosenDirectory;
    bool refreshes = true;
    ControlForm* controlPanel = nullptr;
};

} // namespace Testing
} // namespace Receiver
