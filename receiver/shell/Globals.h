#pragma once

#include <atomic>
#include <string>

// The receiver's process-wide file locations and start-up flags. Plain variables, set at static
// initialisation and written only by start-up code on the main thread before other threads exist;
// the flags that later code changes from other threads are atomic.
namespace Receiver {
namespace Globals {

// The user's home folder followed by "/", taken once when the program starts ($HOME on Linux).
extern const std::string HOME_PATH;
// Folder of the administrator's configuration: "/Library/Application Support/Tavix/telvane/".
extern const std::string CONFIG_PATH;
// "telvaneconfig", the administrator's configuration file in CONFIG_PATH.
extern const std::string CONFIG_FILE;
// "telvane": the application name of the user's settings archive.
extern const std::string PERSISTENT_PROPERTIES_FILE;
// "tl.log", the log file name.
extern const std::string LOG_FILE;
// HOME_PATH + "Library/Logs/Tavix/" + "telvane/": the default folder of the log file.
extern const std::string LOG_PATH;

// The property file in use: the administrator's file (CONFIG_PATH + CONFIG_FILE) until start-up
// replaces it with the file the command line names.
extern std::string propertiesConfigFile;

// Set by start-up when the program runs for the automation interface, without its own windows.
extern bool isEmbeddedReceiver;
extern bool isGuiEnabled;
extern std::atomic<bool> isShowGuiDialogs;

} // namespace Globals
} // namespace Receiver
