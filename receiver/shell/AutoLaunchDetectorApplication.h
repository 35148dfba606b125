#pragma once

#include "platform/LaunchEvents/LaunchEvents.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <chrono>

// The brief first Qt application of start-up: its event loop runs until the application is
// activated, and keeps the path of a file-open event that arrives before that (the program was
// started by opening a file). The loop also ends after a bounded wait, by default the platform's
// (Platform::launchActivationWait): a desktop that never activates a program nor sends it a
// file-open event (X11) waits not at all, and the loop takes only the events already queued.
// Destroyed before the program's real application is made. Main thread.
class AutoLaunchDetectorApplication : public QApplication {
    Q_OBJECT
public:
    AutoLaunchDetectorApplication(int& argc, char** argv,
                                  std::chrono::milliseconds activationWait = Platform::launchActivationWait());
    ~AutoLaunchDetectorApplication() override;

    bool event(QEvent* event) override;

    // Whether the loop ended by activation rather than by the bounded wait.
    bool wasActivated() const { return m_activated; }

    // The path of the last file-open event, empty until one arrives.
    QString autoLaunchFile;

private:
    QTimer m_activationWait;
    bool m_activated = false;
};
