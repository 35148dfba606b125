#include "WindowManagerDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace KitTesting {

namespace {

const char* const CHILD_MARK = "TELVANE_WINDOW_MANAGER_DISPLAY";

void waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace

bool insideWindowManagerDisplay()
{
    return qEnvironmentVariableIsSet(CHILD_MARK) && QGuiApplication::platformName() == QLatin1String("xcb");
}

DisplayRun runSuiteUnderWindowManager(const std::string& suite, int timeoutMs)
{
    DisplayRun run;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        run.skipped = true;
        run.message = "Xvfb is not installed (scripts/setup.sh installs it); no screenshots with decorations";
        return run;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        run.skipped = true;
        run.message = "openbox is not installed (scripts/setup.sh installs it); no screenshots with decorations";
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD_MARK), QStringLiteral("1"));
    // The X libraries are loaded at run time with TLS blocks the sanitizer misreads (as for the GL
    // programs); the child runs with that interceptor off.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    asan += QLatin1String(asan.isEmpty() ? "intercept_tls_get_addr=0" : ":intercept_tls_get_addr=0");
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString source = QStringLiteral(TELVANE_SOURCE_DIR);
    QString lsan = environment.value(QStringLiteral("LSAN_OPTIONS"));
    lsan += QLatin1String(lsan.isEmpty() ? "" : ":");
    lsan += QStringLiteral("suppressions=%1/receiver/ui/kit/testing/window-manager-leaks.supp:print_suppressions=0")
                .arg(source);
    environment.insert(QStringLiteral("LSAN_OPTIONS"), lsan);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("bash"), {source + QStringLiteral("/cmake/run-with-xvfb.sh"),
                                         source + QStringLiteral("/receiver/ui/kit/testing/with-window-manager.sh"),
                                         QCoreApplication::applicationFilePath(),
                                         QStringLiteral("--gtest_filter=%1.*").arg(QString::fromStdString(suite))});
    if (!child.waitForStarted(10000)) {
        run.message = "the child could not be started";
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        run.message = "the child did not finish in time";
    }
    run.output = child.readAll().toStdString();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (run.exitCode == 125) {
        run.skipped = true;
        run.message = "the X server or the window manager did not come up:\n" + run.output;
    }
    return run;
}

void expectSuitePassesUnderWindowManager(const std::string& suite)
{
    if (insideWindowManagerDisplay()) {
        GTEST_SKIP() << "the driver runs outside the window manager's display";
    }
    const DisplayRun run = runSuiteUnderWindowManager(suite);
    if (run.skipped) {
        GTEST_SKIP() << run.message;
    }
    EXPECT_EQ(run.exitCode, 0) << run.message << "\n" << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[  SKIPPED ] "), std::string::npos) << "every case ran:\n" << run.output;
}

namespace {

// The window manager's frame around client as the server has it, in root coordinates: the
// client's top-level ancestor once the window manager has reparented it, both mapped, the client
// at its final size and the frame larger (the title bar). A null rectangle until then. Qt's own
// frame geometry is no guide here: while the window manager is still placing the window it can
// report a frame for a client of a transient size (a one-pixel-high grab was seen).
QRect managedFrame(Display* display, Window client, const QSize& clientSize)
{
    XWindowAttributes clientAttributes;
    if (XGetWindowAttributes(display, client, &clientAttributes) == 0 || clientAttributes.map_state != IsViewable ||
        QSize(clientAttributes.width, clientAttributes.height) != clientSize) {
        return QRect();
    }
    Window frame = client;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, frame, &root, &parent, &children, &count) == 0) {
            return QRect();
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        frame = parent;
    }
    if (frame == client) {
        return QRect();
    }
    XWindowAttributes frameAttributes;
    if (XGetWindowAttributes(display, frame, &frameAttributes) == 0 || frameAttributes.map_state != IsViewable) {
        return QRect();
    }
    const int border = frameAttributes.border_width;
    const QRect area(frameAttributes.x, frameAttributes.y, frameAttributes.width + 2 * border,
                     frameAttributes.height + 2 * border);
    if (area.height() <= clientSize.height() || area.width() < clientSize.width()) {
        return QRect();
    }
    return area;
}

// The frame may go away between two requests (the window manager re-frames a window it
// re-manages); the request then fails and the look is repeated, where Xlib's default handler
// would end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

QImage grabFramed(QWidget* window, int timeoutMs)
{
    if (!window->isVisible()) {
        window->show();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        ADD_FAILURE() << "no X display to look for the window manager's frame on";
        return QImage();
    }
    const XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    // Framed, exposed (painted), and the frame unchanged between two looks a little apart, so the
    // window manager has finished placing it.
    QRect frame;
    QRect previous;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QWindow* handle = window->windowHandle();
        const QRect now = handle != nullptr && handle->isExposed()
                              ? managedFrame(display, static_cast<Window>(window->winId()), window->size())
                              : QRect();
        if (!now.isNull() && now == previous) {
            frame = now;
            break;
        }
        previous = now;
        waitUntil([] { return false; }, 100);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    if (frame.isNull()) {
        return QImage();
    }
    // Let the last paint and the frame's own drawing reach the server.
    waitUntil([] { return false; }, 300);
    return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

QString saveArtefact(const QImage& image, const QString& fileName)
{
    const QString folder = QStringLiteral(TELVANE_ARTEFACTS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    return image.save(path, "PNG") ? path : QString();
}

} // namespace KitTesting
