#pragma once

// Our stand-in for the platform's "a window left full screen" notification: an application-wide
// Qt event filter that reports every top-level window whose state loses full screen. UI thread
// only; the watcher installs itself on the application given (or qApp) and removes itself when
// destroyed.

#include <QObject>

#include <functional>

namespace Platform {

class FullScreenExitWatcher : public QObject {
public:
    explicit FullScreenExitWatcher(std::function<void()> onExit, QObject* parent = nullptr);
    ~FullScreenExitWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onExit;
};

} // namespace Platform
