#include "SettingsTestEnvironment.h"

#include "utilities/testing/ProcessScratchFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace SettingsTestEnvironment {

namespace {

struct Folder {
    Folder() : scratch("settings"), path(scratch.path()) { ::setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1); }
    Utilities::Testing::ProcessScratchFolder scratch;
    std::string path;
    int scratchCount = 0;
};

Folder& folder()
{
    static Folder instance;
    return instance;
}

QCoreApplication* application()
{
    static int argc = 1;
    static char name[] = "receiverSettingsTests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: Qt wants one application, made and left on the main thread.
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return instance;
}

} // namespace

void prepare()
{
    folder();
    application();
    QSettings archive(QSettings::UserScope, "Tavix", "telvane");
    archive.clear();
    archive.sync();
    QFile::remove(archive.fileName() + ".corrupt");
}

std::string configHome()
{
    return folder().path + "/config";
}

QString archiveFile()
{
    return QString::fromStdString(configHome()) + "/Tavix/telvane.conf";
}

std::string makeScratchFolder()
{
    const std::string path = folder().path + "/scratch" + std::to_string(++folder().scratchCount);
    std::filesystem::create_directories(path);
    return path;
}

} // namespace SettingsTestEnvironment
