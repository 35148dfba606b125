#include "QtMsgLogger.h"

#include "Logger.h"

#include <QString>

namespace Utilities {

void QtMsgLogger::log(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    Log::Level level = Log::DEBUG;
    const char* prefix = nullptr;
    switch (type) {
    case QtDebugMsg:
        level = Log::DEBUG;
        prefix = "QtDebug: ";
        break;
    case QtWarningMsg:
        level = Log::WARN;
        prefix = "QtWarning: ";
        break;
    case QtCriticalMsg:
        level = Log::ERROR;
        prefix = "QtCritical: ";
        break;
    case QtFatalMsg:
        level = Log::FATAL;
        prefix = "QtFatal: ";
        break;
    case QtInfoMsg:
        level = Log::INFO;
        prefix = "QtInfo: ";
        break;
    default:
        return;
    }
    if (!g_logger.isEnabled(level)) {
        return;
    }
    g_logger.logMessage(std::string(Log::levelWord(level)) + prefix + message.toStdString() + "\n");
}

void QtMsgLogger::logWithStack(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    log(type, context, message);
}

void QtMsgLogger::installDefaultLogger()
{
    qInstallMessageHandler(&QtMsgLogger::log);
}

void QtMsgLogger::installStackBacktraceLogger()
{
    qInstallMessageHandler(&QtMsgLogger::logWithStack);
}

} // namespace Utilities
