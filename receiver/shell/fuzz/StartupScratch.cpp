#include "StartupScratch.h"

#include "receiver/globals/Globals.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"

#include <QSettings>

#include <filesystem>
#include <fstream>

namespace {

// The Qt application once, before any archive is pointed elsewhere: preparing again would empty
// the archive of a folder that an earlier input's clean-up has removed, and so make it again.
std::string preparedScratchFolder()
{
    static const bool prepared = (SettingsTestEnvironment::prepare(), true);
    (void)prepared;
    return SettingsTestEnvironment::makeScratchFolder();
}

} // namespace

StartupScratch::StartupScratch()
    : m_folder(preparedScratchFolder()), m_savedConfigFile(Receiver::Globals::propertiesConfigFile)
{
    std::filesystem::create_directories(m_folder + "/config/Tavix");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_folder + "/config"));
    Receiver::Globals::propertiesConfigFile = administratorFile();
}

StartupScratch::~StartupScratch()
{
    Receiver::Globals::propertiesConfigFile = m_savedConfigFile;
    PropertiesGlobalAccessor::ClearInstance();
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

std::string StartupScratch::write(const std::string& name, const std::string& bytes) const
{
    const std::string path = m_folder + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

std::string StartupScratch::archiveFile() const
{
    return QSettings(QSettings::UserScope, "Tavix",
                     QString::fromStdString(Receiver::Globals::PERSISTENT_PROPERTIES_FILE))
        .fileName()
        .toStdString();
}
