#include "receiver/globals/Globals.h"

#include <QDir>
#include <QStandardPaths>

namespace Receiver {
namespace Globals {

namespace {

std::string withSlash(const QString& folder)
{
    return folder.toStdString() + "/";
}

bool isAbsolute(const QString& folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder);
}

// The administrator's folder must not be one the user can choose by accident: the first system
// entry of the configuration search path, never the user's own configuration folder.
QString systemConfigFolder()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (folder != user && isAbsolute(folder)) {
            return folder;
        }
    }
    return QStringLiteral("/etc/xdg");
}

// Qt 5 has no location for XDG_STATE_HOME, so it is read here by the same rules.
QString userStateFolder(const QString& home)
{
    const QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    return isAbsolute(state) ? state : home + QStringLiteral("/.local/state");
}

} // namespace

HostFolders hostFolders()
{
    // Qt reads $HOME on Unix, and the user's record when it is not set. The generic locations need
    // no application object, so they work at static initialisation.
    const QString home = QDir::homePath();
    return {withSlash(home), withSlash(systemConfigFolder()),
            withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            withSlash(userStateFolder(home)),
            withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))};
}

// Composite values follow their parts: one unit, so definition order is initialisation order.
static const HostFolders g_folders = hostFolders();
const std::string HOME_PATH = g_folders.home;
const std::string CONFIG_PATH = g_folders.systemApplicationSupport + "Tavix/" + "telvane/";
const std::string EULA_PATH = "/../Resources/";
const std::string RESOURCES_PATH = "/../Resources/";
const std::string PERSISTENT_PROPERTIES_FILE = "telvane";
const std::string HOTKEYS_TEXT = std::string("M: Display this control panel\n") + "N: Minimize the Receiver window\n" +
                                 "C: Close the Receiver window\n";
const std::string LOG_FILE = "tl.log";
const std::string CONFIG_FILE = "telvaneconfig";
const std::string LOG_PATH = g_folders.userLogs + "Tavix/" + "telvane/";
const std::string KEYBOARD_MAP_PATH = CONFIG_PATH;
const std::string KEYBOARD_MAP_FILE = "keymapoverride";
const std::string SPLASH_IMAGE_FILE = "receiverSplash.png";
const std::string WARNING_IMAGE_FILE = "connectionWarning.png";
const std::string CONNECTING_IMAGE_FILE = "establishingConnection.png";

std::string APPLICATION_PATH = ".";
std::string endpointFilename;
std::string propertiesConfigFile = CONFIG_PATH + CONFIG_FILE;
std::vector<std::string> directoryLocations;
std::string iceConfigFile = CONFIG_PATH + "iceconfig";

std::atomic<bool> isShowSplash{true};
bool isGuiEnabled = true;
std::atomic<bool> isShowGuiDialogs{true};
std::atomic<bool> isShowAuthDialogs{true};
bool isEmbeddedReceiver = false;
bool isWriteEndpointToFile = false;
bool directoryModeReceiver = false;

} // namespace Globals
} // namespace Receiver
