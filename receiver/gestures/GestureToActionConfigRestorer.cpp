#include "GestureToActionConfigRestorer.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <boost/filesystem/operations.hpp>

#include <new>

namespace Receiver {

GestureToActionConfigRestorer::~GestureToActionConfigRestorer() = default;

void GestureToActionConfigRestorer::restoreDefaultConfigFile(const boost::filesystem::path& folder,
                                                             const std::string& configFileName,
                                                             const std::string& defaultConfigFileName)
{
    LOG_INFO("");
    const boost::filesystem::path defaultFolder = getDefaultConfigFilePath();
    if (!createDirectoryStructure(folder)) {
        return;
    }
    std::ifstream defaultFile((defaultFolder / defaultConfigFileName).string(), std::ios::binary);
    if (defaultFile.is_open()) {
        createConfigFile(defaultFile, (folder / configFileName).string());
    }
}

boost::filesystem::path GestureToActionConfigRestorer::getDefaultConfigFilePath()
{
    // No installation folder holds a default file on this platform.
    throw Utilities::Exception("GesturetoActionConfigRestorer::getDefaultConfigFilePath - Not implemented");
}

bool GestureToActionConfigRestorer::createDirectoryStructure(const boost::filesystem::path& path)
{
    try {
        if (!boost::filesystem::exists(boost::filesystem::status(path))) {
            boost::filesystem::create_directories(path);
        }
        return true;
    } catch (const boost::filesystem::filesystem_error& error) {
        LOG_ERROR("could not create directory structure: " << error.what());
    } catch (const std::bad_alloc& error) {
        LOG_ERROR("could not create directory structure: " << error.what());
    }
    return false;
}

void GestureToActionConfigRestorer::createConfigFile(std::ifstream& defaultFile, const std::string& targetPath)
{
    std::ofstream target(targetPath, std::ios::binary | std::ios::trunc);
    if (!target.is_open()) {
        LOG_ERROR("could not write XML config file at " << targetPath);
        return;
    }
    if (defaultFile.peek() != std::ifstream::traits_type::eof()) {
        target << defaultFile.rdbuf();
    }
    defaultFile.close();
    target.flush();
    target.close();
}

} // namespace Receiver
