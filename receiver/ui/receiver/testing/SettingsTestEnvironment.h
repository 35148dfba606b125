#pragma once

#include <QString>

#include <string>

// Test support: every test process gets its own settings archive. The first call points
// XDG_CONFIG_HOME at a fresh temporary folder (before Qt has looked at it), creates the Qt
// application the property signals need and empties the archive; later calls only empty it again.
// Call it before any QSettings object is made. Main thread only.
namespace SettingsTestEnvironment {

void prepare();
// The folder XDG_CONFIG_HOME points at, and the archive file of the receiver inside it.
std::string configHome();
QString archiveFile();
// A fresh, empty folder below the temporary folder of this process, for property files.
std::string makeScratchFolder();

} // namespace SettingsTestEnvironment
