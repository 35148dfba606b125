// The Linux backend: Qt for files and windows, /proc for the process, and a null backend that
// records activities (the desktop offers no equivalent to ask). Presentation options have a source
// of their own per backend (PresentationX11.cpp, PresentationRecording.cpp).
#include "AppServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <cerrno>
#include <climits>
#include <fstream>
#include <unistd.h>

namespace Utilities {

namespace {

constexpr std::size_t kMaxProcessPath = 4096;

// One held activity: the token the platform would hand back, here only its reason.
struct Activity {
    std::string reason;
};

std::mutex g_activityMutex;
std::unique_ptr<std::map<std::string, Activity>> g_activities;

QWidget* windowOf(unsigned long long view)
{
    QWidget* widget = QWidget::find(static_cast<WId>(view));
    return widget != nullptr ? widget->window() : nullptr;
}

// The translation value does not exist on this platform; reading it is the same as a
// missing value there.
int readTranslated(int& value)
{
    std::ifstream in("/proc/sys/sysctl/proc_translated");
    if (!in) {
        return ENOENT;
    }
    if (!(in >> value)) {
        return EIO;
    }
    return 0;
}

} // namespace

std::string getProcessPath()
{
    char buffer[kMaxProcessPath];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::string();
    }
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool bringToFront(unsigned pid)
{
    if (pid != static_cast<unsigned>(::getpid()) || qApp == nullptr) {
        return false;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    }
    return true;
}

bool openFile(const std::string& path)
{
    const QString file = QString::fromUtf8(path.c_str());
    if (path.empty() || !QFileInfo::exists(file)) {
        return false;
    }
    // The desktop's opener is started directly: Qt's own URL service exists only on some
    // platform plug-ins, and a started opener is all the caller needs to know.
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{file});
}

bool openFileWithApplication(const std::string& path, const std::string& application)
{
    const QString file = QString::fromUtf8(path.c_str());
    if (path.empty() || application.empty() || !QFileInfo::exists(file)) {
        return false;
    }
    return QProcess::startDetached(QString::fromUtf8(application.c_str()), QStringList{file});
}

void launchMissionControlPreferences() {}

void allowMinimizeForFramelessWindow(unsigned long long view)
{
    QWidget* window = windowOf(view);
    if (window != nullptr && !window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint)) {
        // New flags re-create the native window hidden; a shown window stays shown.
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        if (visible) {
            window->show();
        }
    }
}

void closeWindow(unsigned long long view)
{
    // Leaving full screen and hiding is what closing the native window does to the widget there;
    // a close event would instead ask the widget whether to close (a display window asks the user
    // whether to disconnect).
    if (QWidget* window = windowOf(view)) {
        window->showNormal();
        window->hide();
    }
}

bool startActivity(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_activityMutex);
    if (!g_activities) {
        g_activities = std::make_unique<std::map<std::string, Activity>>();
    }
    // A replaced activity is ended rather than left in force until the process exits.
    (*g_activities)[name] = Activity{"Connecting to Remote Machine " + name};
    return true;
}

bool endActivity(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_activityMutex);
    if (!g_activities) {
        return false;
    }
    return g_activities->erase(name) > 0;
}

std::string activityReason(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_activityMutex);
    if (!g_activities) {
        return std::string();
    }
    auto it = g_activities->find(name);
    return it != g_activities->end() ? it->second.reason : std::string();
}

bool isEmulated()
{
    int value = 0;
    const int rc = readTranslated(value);
    if (rc == 0) {
        return value != 0;
    }
    return rc != ENOENT;
}

} // namespace Utilities

namespace MacPlatform {

namespace {
std::atomic<bool> g_tabbing{true};
}

void setAllowsAutomaticWindowTabbing(bool allow)
{
    g_tabbing = allow;
}

bool allowsAutomaticWindowTabbing()
{
    return g_tabbing;
}

} // namespace MacPlatform
