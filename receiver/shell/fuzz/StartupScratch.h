#pragma once

#include <string>

// One start-up's worth of outside files for the shell's fuzz targets: a fresh folder that holds
// the administrator's file (named through the shell's global, as in production), the user's
// settings archive (QSettings is pointed at the folder, so no earlier input's archive is read back
// from Qt's cache) and any other file an input names. The destructor puts the global back, drops
// the published settings table and removes the folder. Main thread only; one at a time.
class StartupScratch {
public:
    StartupScratch();
    ~StartupScratch();
    StartupScratch(const StartupScratch&) = delete;
    StartupScratch& operator=(const StartupScratch&) = delete;

    // Writes bytes to a file of the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string administratorFile() const { return m_folder + "/telvaneconfig"; }
    // The file the archive parser reads: QSettings' user scope for the receiver's archive.
    std::string archiveFile() const;

private:
    std::string m_folder;
    std::string m_savedConfigFile;
};
