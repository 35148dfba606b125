#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace Utilities {

// Routes Qt's own diagnostics into g_logger: each message becomes one line with the level word of
// its kind and a "Qt<Kind>: " prefix, written only when g_logger's level admits that kind. The
// context (file, line) is not used. Runs on whatever thread Qt reports from.
class QtMsgLogger {
public:
    static void log(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // The same as log; no stack is added.
    static void logWithStack(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static void installDefaultLogger();
    static void installStackBacktraceLogger();
};

} // namespace Utilities
