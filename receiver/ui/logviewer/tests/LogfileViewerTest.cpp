// View Log and Clear Log over the real settings table and logging manager, in a fresh HOME whose
// log folder is a temporary one.
#include "receiver/ui/logviewer/LogfileViewer.h"

#include "receiver/globals/Globals.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QApplication>

// The offscreen platform's screen lives as long as the process; its blocks are not ours.
#include "utilities/testing/QtLeakSuppressions.inc"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Receiver::LogfileViewer;
using Receiver::LoggingManager;

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "receiverLogViewerTests";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_application; }

private:
    QApplication* m_application = nullptr;
};

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class LogfileViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("TELVANE_TEST_FRESH_HOME"), nullptr);
        ASSERT_EQ(Receiver::Globals::LOG_PATH.rfind(std::getenv("TELVANE_TEST_FRESH_HOME"), 0), 0u);
        SettingsTestEnvironment::prepare();
        m_scratch = SettingsTestEnvironment::makeScratchFolder();
        m_table = Receiver::initializePropertiesSystem();
        fs::create_directories(Receiver::Globals::LOG_PATH);
        m_table->setPropertyValue("Log.IsFileLoggerEnabled", "false", Utilities::IProperty::COMMANDLINE);
    }
    void TearDown() override
    {
        LoggingManager::destroy();
        g_logger.setFile(std::string(), Utilities::Log::APPEND, 1024);
        PropertiesGlobalAccessor::ClearInstance();
        fs::remove_all(Receiver::Globals::LOG_PATH);
    }
    void name(const std::string& file)
    {
        m_table->setPropertyValue("Log.Filename", file, Utilities::IProperty::COMMANDLINE);
    }

    std::string m_scratch;
    std::shared_ptr<Receiver::UserProperties> m_table;
};

TEST_F(LogfileViewerTest, ClearLogEmptiesOnlyAFileInsideTheLogFolder)
{
    const fs::path folder = Receiver::Globals::LOG_PATH;
    const fs::path outside = fs::path(m_scratch) / "elsewhere.log";
    write(outside, "keep me\n");
    fs::create_symlink(outside, folder / "link.log");
    fs::create_directories(folder / "sub");
    write(folder / "sub" / "inside.log", "old lines\n");

    struct Case {
        std::string setting;
        bool cleared;
        fs::path file; // the file whose content is checked
    };
    const Case cases[] = {
        {(folder / "sub" / "inside.log").string(), true, folder / "sub" / "inside.log"},
        {outside.string(), false, outside},
        {(folder / "link.log").string(), false, outside},
        {(folder / ".." / ".." / "elsewhere.log").string(), false, outside},
    };
    for (const Case& c : cases) {
        name(c.setting);
        Utilities::Testing::LogCapture log;
        EXPECT_EQ(LogfileViewer::clearLogFile(), c.cleared) << c.setting;
        if (c.cleared) {
            EXPECT_TRUE(fs::exists(c.file));
            EXPECT_EQ(read(c.file), "") << c.setting;
        } else {
            EXPECT_EQ(read(c.file), "keep me\n") << c.setting;
            EXPECT_EQ(log.linesWith("WARN").size(), 1u) << c.setting;
        }
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.log"));
}

TEST_F(LogfileViewerTest, ViewLogShowsTheFileAndReloadsOnSettingChanges)
{
    LogfileViewer* viewer = LogfileViewer::Instance();
    EXPECT_EQ(viewer, LogfileViewer::Instance());
    EXPECT_EQ(viewer->minimumSize(), QSize(600, 400));
    // An empty path shows the window with the bare title and the text it had.
    viewer->slotSetLogfilePath(QString());
    EXPECT_EQ(viewer->windowTitle(), "Log file: ");
    EXPECT_EQ(viewer->text(), QString());

    const fs::path file = fs::path(Receiver::Globals::LOG_PATH) / "viewed.log";
    write(file, "first line\n");
    viewer->slotSetLogfilePath(QString::fromStdString(file.string()));
    EXPECT_EQ(viewer->text(), "first line\n");
    EXPECT_EQ(viewer->windowTitle().toStdString(), "Log file: " + file.string());

    // The logging settings changing reloads it, shown or not.
    QObject::connect(LoggingManager::Instance(), &LoggingManager::signalLogSettingsChanged, viewer,
                     &LogfileViewer::slotReloadLogfile);
    write(file, "first line\nsecond line\n");
    emit LoggingManager::Instance()->signalLogSettingsChanged();
    EXPECT_EQ(viewer->text(), "first line\nsecond line\n");
    // A file that cannot be read leaves the text as it is.
    fs::remove(file);
    viewer->slotReloadLogfile();
    EXPECT_EQ(viewer->text(), "first line\nsecond line\n");

    Receiver::Globals::isShowGuiDialogs = false;
    viewer->slotShowLogfileViewer();
    EXPECT_FALSE(viewer->isVisible());
    Receiver::Globals::isShowGuiDialogs = true;
    viewer->slotShowLogfileViewer();
    EXPECT_TRUE(viewer->isVisible());
    int closed = 0;
    QObject::connect(viewer, &LogfileViewer::signalViewerClosed, [&closed] { ++closed; });
    viewer->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(viewer->isVisible());
}

// Any name can be typed into the path field: a large file shows only its end, with a line that says
// so, and a FIFO is never opened (opening it would block the UI thread until a writer came).
TEST_F(LogfileViewerTest, ViewLogReadsAtMostItsBoundAndOnlyRegularFiles)
{
    LogfileViewer* viewer = LogfileViewer::Instance();
    const fs::path file = fs::path(Receiver::Globals::LOG_PATH) / "large.log";
    std::string content = "first line\n";
    const std::string line(99, 'x');
    while (content.size() <= static_cast<std::size_t>(LogfileViewer::kMaxShownBytes))
        content += line + "\n";
    content += "last line\n";
    write(file, content);
    viewer->slotSetLogfilePath(QString::fromStdString(file.string()));
    const QString text = viewer->text();
    const QString notice = QString("[This file holds %1 bytes; only its last %2 are shown.]\n")
                               .arg(content.size())
                               .arg(LogfileViewer::kMaxShownBytes);
    EXPECT_TRUE(text.startsWith(notice)) << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("x\nlast line\n"));
    EXPECT_FALSE(text.contains("first line"));
    EXPECT_EQ(text.size(), notice.size() + LogfileViewer::kMaxShownBytes);

    const fs::path fifo = fs::path(Receiver::Globals::LOG_PATH) / "typed.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Utilities::Testing::LogCapture log;
    viewer->slotSetLogfilePath(QString::fromStdString(fifo.string()));
    EXPECT_EQ(viewer->text(), text) << "the text stays as it was";
    EXPECT_EQ(log.linesWith("is not a regular file; it is not shown").size(), 1u);
    fs::remove(fifo);
    fs::remove(file);
}

} // namespace
