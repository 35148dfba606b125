/*
 * Checks how Qt messages turn into log lines. The parameterised test calls QtMsgLogger::log
 * directly for pairs of message type and log level, while the last test installs it as Qt's
 * handler and sends messages through qWarning and qDebug. Both switch off the process field of the
 * global g_logger and read the result from a LogCapture opened at the wanted level.
 */
#include "utilities/Log/QtMsgLogger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Log = Utilities::Log;
using Utilities::QtMsgLogger;
using Utilities::Testing::LogCapture;

namespace {

struct QtMessageCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    QtMsgType type;
    Log::Level level;
    const char* expected; // empty: dropped
};

// GoogleTest finds this by argument type and prints the case's name on failure instead of its raw
// bytes.
void PrintTo(const QtMessageCase& c, std::ostream* out)
{
    *out << c.name;
}

class QtMsgLoggerTest : public ::testing::TestWithParam<QtMessageCase> {};

} // namespace

TEST_P(QtMsgLoggerTest, WritesTheKindsPrefixWhenTheLevelAdmitsIt)
{
    g_logger.m_procFormat = 3;
    LogCapture capture(GetParam().level);
    const QMessageLogContext context;
    // The direct call also lets QtFatalMsg be tested, since qFatal itself would end the process.
    QtMsgLogger::log(GetParam().type, context, QStringLiteral("text \u00e9"));
    const std::vector<std::string> lines = capture.lines();
    if (std::string(GetParam().expected).empty()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The accented letter is one UTF-16 unit in the QString and two UTF-8 bytes in the log.
    const std::string tail = std::string(GetParam().expected) + "text \xc3\xa9\n";
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, QtMsgLoggerTest,
    ::testing::Values(QtMessageCase{"DebugAtDebug", QtDebugMsg, Log::DEBUG, "DEBUG - QtDebug: "},
                      QtMessageCase{"DebugDroppedAtInfo", QtDebugMsg, Log::INFO, ""},
                      QtMessageCase{"WarningAtInfo", QtWarningMsg, Log::INFO, "WARN  - QtWarning: "},
                      QtMessageCase{"WarningDroppedAtError", QtWarningMsg, Log::ERROR, ""},
                      QtMessageCase{"CriticalAtError", QtCriticalMsg, Log::ERROR, "ERROR - QtCritical: "},
                      QtMessageCase{"FatalAtFatal", QtFatalMsg, Log::FATAL, "FATAL - QtFatal: "},
                      QtMessageCase{"InfoAtInfo", QtInfoMsg, Log::INFO, "INFO  - QtInfo: "},
                      QtMessageCase{"InfoDroppedAtWarn", QtInfoMsg, Log::WARN, ""}),
    [](const ::testing::TestParamInfo<QtMessageCase>& info) { return std::string(info.param.name); });

TEST(QtMsgLoggerInstall, QtWarningsReachTheLogOnceInstalled)
{
    g_logger.m_procFormat = 3;
    LogCapture capture(Log::INFO);
    QtMsgLogger::installDefaultLogger();
    qWarning("routed %d", 7);
    qDebug("dropped at INFO");
    // A null handler brings back Qt's default one. Without it, messages from later tests in this
    // process would still go to the log.
    qInstallMessageHandler(nullptr);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WARN  - QtWarning: routed 7\n"), std::string::npos) << lines[0];
}
