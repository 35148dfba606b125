#pragma once

#include <QImage>
#include <QString>

#include <string>

class QWidget;

// Test support for screenshots with real window decorations. A test program's driver case calls
// runSuiteUnderWindowManager, which runs the cases of one suite of the same program again in a
// child process on a private Xvfb (cmake/run-with-xvfb.sh) managed by openbox
// (with-window-manager.sh); those cases check insideWindowManagerDisplay and grab their windows
// with their frames through grabFramed. Main thread only.
namespace KitTesting {

struct DisplayRun {
    // True when the tools are missing; message says which and how to get them.
    bool skipped = false;
    std::string message;
    int exitCode = -1;
    std::string output;
};

// Whether this process is the child on the window manager's display.
bool insideWindowManagerDisplay();

// Runs "--gtest_filter=<suite>.*" of this program under Xvfb and openbox and waits for it (at most
// timeoutMs). The child inherits the environment, with the X platform and the sanitizer setting the
// X libraries need.
DisplayRun runSuiteUnderWindowManager(const std::string& suite, int timeoutMs = 90000);

// The body of a driver case: runs the suite under the window manager and expects every case of it to
// pass, or marks the calling test skipped with the reason (tools missing, or already inside).
void expectSuitePassesUnderWindowManager(const std::string& suite);

// Shows window if needed, waits (bounded) until the window manager has framed and exposed it, and
// grabs the screen area of its frame, decorations included. A null image when it never got framed.
// The bound is generous: on a two-core machine running other tests, the window manager has taken
// over ten seconds to frame a window.
QImage grabFramed(QWidget* window, int timeoutMs = 30000);

// Saves image as PNG under the build tree's artefacts folder; the path, or an empty text on failure.
QString saveArtefact(const QImage& image, const QString& fileName);

} // namespace KitTesting
