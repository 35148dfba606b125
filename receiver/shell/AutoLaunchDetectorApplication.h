#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>

#include <chrono>

// The brief first Qt application of start-up: its event loop runs until the application is
// activated, and keeps the path of a file-open event that arrives before that (the program was
// started by opening a file). The loop also ends after a bounded wait, because a session without
// a window system that activates applications (offscreen, Xvfb) never sends the activation.
// Destroyed before the program's real application is made. Main thread.
class AutoLaunchDetectorApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DEFAULT_ACTIVATION_WAIT{2000};

    AutoLaunchDetectorApplication(int& argc, char** argv,
                                  std::chrono::milliseconds activationWait = DEFAULT_ACTIVATION_WAIT);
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
