#pragma once

#include <atomic>
#include <string>
#include <vector>

// The receiver's process-wide file locations and start-up flags. Plain variables, set at static
// initialisation and written only by start-up code on the main thread before other threads exist;
// the flags that later code changes from other threads are atomic.
//
// Folder mapping. The design names macOS folders; on Linux each stands for an XDG folder, and this is
// the one place that decides which (hostFolders() in Globals.cpp). Nothing else spells a host folder.
//   "/Library/Application Support/"  (system-wide, the administrator's)
//        -> the first system configuration folder of QStandardPaths::GenericConfigLocation
//           (the first entry of $XDG_CONFIG_DIRS, /etc/xdg by default); never a folder of the user
//   "~/Library/Application Support/" -> QStandardPaths::GenericDataLocation ($XDG_DATA_HOME, ~/.local/share)
//   "~/Library/Logs/"                -> $XDG_STATE_HOME (~/.local/state), the XDG folder for logs
//   "~/Library/Preferences/"         -> QStandardPaths::GenericConfigLocation's user folder
//                                       ($XDG_CONFIG_HOME, ~/.config), where QSettings keeps "Tavix"/"telvane"
// A variable that is empty or not an absolute path counts as unset.
namespace Receiver {
namespace Globals {

// The host folders that stand for the macOS ones, each ending in "/", read from the environment
// now. Called once at static initialisation; later changes of the environment are not followed.
struct HostFolders {
    std::string home;
    std::string systemApplicationSupport;
    std::string userApplicationSupport;
    std::string userLogs;
    std::string userPreferences;
};
HostFolders hostFolders();

// The user's home folder followed by "/", taken once when the program starts ($HOME on Linux).
extern const std::string HOME_PATH;
// Folder of the administrator's configuration, system-wide: the system application support folder +
// "Tavix/" + "telvane/" (/etc/xdg/Tavix/telvane/ by default).
extern const std::string CONFIG_PATH;
// "telvaneconfig", the administrator's configuration file in CONFIG_PATH.
extern const std::string CONFIG_FILE;
// Appended to the executable's folder to find images and the licence text.
extern const std::string EULA_PATH;
extern const std::string RESOURCES_PATH;
// "telvane": the application name of the user's settings archive.
extern const std::string PERSISTENT_PROPERTIES_FILE;
// The control panel's hotkey help: three lines, M, N and C.
extern const std::string HOTKEYS_TEXT;
// "tl.log", the log file name.
extern const std::string LOG_FILE;
// The user's log folder + "Tavix/" + "telvane/" (~/.local/state/Tavix/telvane/ by default): the
// default folder of the log file, and the only folder a log file named by a property file may be in.
extern const std::string LOG_PATH;
// Folder and name of the keyboard map override.
extern const std::string KEYBOARD_MAP_PATH;
extern const std::string KEYBOARD_MAP_FILE;
extern const std::string SPLASH_IMAGE_FILE;
extern const std::string WARNING_IMAGE_FILE;
extern const std::string CONNECTING_IMAGE_FILE;

// "." until the application object replaces it with the executable's folder.
extern std::string APPLICATION_PATH;
// Automation endpoint file, set by start-up.
extern std::string endpointFilename;
// The property file in use: the administrator's file (CONFIG_PATH + CONFIG_FILE) until start-up
// replaces it with the file the command line names.
extern std::string propertiesConfigFile;
// Directory-mode files, filled by start-up.
extern std::vector<std::string> directoryLocations;
// CONFIG_PATH + "iceconfig".
extern std::string iceConfigFile;

// Set by start-up from the mode the program runs in. isShowSplash and isShowGuiDialogs are also
// changed later from automation threads, so they are atomic.
extern std::atomic<bool> isShowSplash;
extern bool isGuiEnabled;
extern std::atomic<bool> isShowGuiDialogs;
// Whether credential dialogs are shown; start-up leaves it set in automation mode too, where each
// session's own flag decides whether a controlling program answers for the user.
extern std::atomic<bool> isShowAuthDialogs;
extern bool isEmbeddedReceiver;
extern bool isWriteEndpointToFile;
extern bool directoryModeReceiver;

} // namespace Globals
} // namespace Receiver
