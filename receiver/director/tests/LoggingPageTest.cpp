// The Logging page of the real options window, wired by the real director: a log file the person
// names there takes the next lines once they leave the field; one that cannot be written is refused
// with its reason in the log, the default log takes the lines and the field shows the default
// again. The program runs in a fresh HOME (FreshHomeMain), so the default log lies in a temporary
// folder.
#include "receiver/director/UIDirector.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/globals/Globals.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Log/LogStream.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// This program's main makes no Qt application; the suite makes the only one.
#include "utilities/testing/QtLeakSuppressions.inc"

namespace fs = std::filesystem;
using Receiver::LoggingManager;

namespace {

struct LogFileCase {
    const char* name;
    // What the person types; "@" stands for a scratch folder, which holds a regular file "a-file".
    const char* typed;
    bool used;
};

void PrintTo(const LogFileCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoggingPageTest : public ::testing::TestWithParam<LogFileCase> {
protected:
    static void SetUpTestSuite()
    {
        // The options window is made of widgets; the settings' own helper would make a core
        // application only.
        static int argc = 1;
        static char name[] = "receiverDirectorLoggingTests";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }
    void SetUp() override
    {
        ASSERT_NE(std::getenv("TELVANE_TEST_FRESH_HOME"), nullptr);
        ASSERT_EQ(Receiver::Globals::LOG_PATH.rfind(std::getenv("TELVANE_TEST_FRESH_HOME"), 0), 0u);
        SettingsTestEnvironment::prepare();
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        m_scratch = SettingsTestEnvironment::makeScratchFolder();
        std::ofstream(m_scratch + "/a-file") << "not a folder\n";
        fs::remove_all(Receiver::Globals::LOG_PATH);
        fs::create_directories(Receiver::Globals::LOG_PATH);
        // As the program starts: logging is configured before the director and its options window.
        LoggingManager::Instance()->initLogging();
        m_director = std::make_unique<Receiver::UIDirector>(1, nullptr, &m_application, false, nullptr);
        m_director->activate();
        QCoreApplication::sendPostedEvents();
    }
    void TearDown() override
    {
        m_director.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        LoggingManager::destroy();
        g_logger.setFile(std::string(), Utilities::Log::APPEND, 1024);
        PropertiesGlobalAccessor::ClearInstance();
    }

    // The person opens the Logging page, types the name in place of the one shown and presses Return.
    void typeLogFile(const std::string& name)
    {
        Receiver::ZqMainUI& panel = *m_director->controlPanel();
        m_director->mainWindow()->show();
        panel.optionsPB->click();
        panel.optionsForm()->settingsButton5->click();
        CustomLineEdit* field = panel.optionsForm()->logFileLineEdit;
        ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return field->isVisible() && field->isEnabled(); }));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(name));
        // The event loop runs between the keys and the Return, and delivers each change of the setting.
        QCoreApplication::processEvents();
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::unique_ptr<Receiver::UIDirector> m_director;
    std::string m_scratch;
    static std::unique_ptr<QApplication> s_application;
};

std::unique_ptr<QApplication> LoggingPageTest::s_application;

TEST_P(LoggingPageTest, TheNamedFileTakesTheNextLinesOrIsRefusedWithItsReason)
{
    const LogFileCase& row = GetParam();
    std::string typed = row.typed;
    typed.replace(typed.find('@'), 1, m_scratch);
    const std::string fallback = LoggingManager::defaultLogFile();

    typeLogFile(typed);
    const std::string line = std::string("a line after the log file was named: ") + row.name;
    LOG_INFO(line);

    const std::string used = row.used ? typed : fallback;
    EXPECT_NE(contents(used).find(line), std::string::npos) << used << " holds:\n" << contents(used);
    EXPECT_EQ(m_table->getPropertyValue("Log.Filename"), used);
    if (!row.used) {
        EXPECT_NE(contents(fallback).find("unable to write to logfile " + typed), std::string::npos)
            << "no reason logged in " << fallback << ":\n"
            << contents(fallback);
        EXPECT_EQ(m_director->controlPanel()->optionsForm()->logFileLineEdit->text(),
                  QDir::toNativeSeparators(QString::fromStdString(fallback)));
        EXPECT_FALSE(fs::exists(typed));
    }
}

// Making the options window leaves the process's logging as it stands: the level and the file
// the logger was given since start-up are kept, not read again from the logging settings.
class OptionsWindowLoggingTest : public LoggingPageTest {};

TEST_F(OptionsWindowLoggingTest, MakingTheOptionsWindowLeavesTheLoggerAsItIs)
{
    m_director.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
    const Utilities::Log::Level before = g_logger.level();
    ASSERT_NE(before, Utilities::Log::WARN);
    g_logger.setLevel(Utilities::Log::WARN);
    const std::string other = m_scratch + "/other.log";
    g_logger.setFile(other, Utilities::Log::APPEND, 1024);

    m_director = std::make_unique<Receiver::UIDirector>(1, nullptr, &m_application, false, nullptr);
    const Utilities::Log::Level after = g_logger.level();
    LOG_WARN("a line after the options window was made");
    g_logger.setLevel(before);

    EXPECT_EQ(after, Utilities::Log::WARN);
    EXPECT_NE(contents(other).find("a line after the options window was made"), std::string::npos)
        << other << (fs::exists(other) ? " holds:\n" + contents(other) : std::string(" is missing"));
}

INSTANTIATE_TEST_SUITE_P(Names, LoggingPageTest,
                         ::testing::Values(LogFileCase{"aFolderThatIsMadeForIt", "@/made/for/it/mine.log", true},
                                           LogFileCase{"belowARegularFile", "@/a-file/mine.log", false}),
                         [](const ::testing::TestParamInfo<LogFileCase>& info) { return info.param.name; });

} // namespace
