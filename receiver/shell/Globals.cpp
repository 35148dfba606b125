#include "Globals.h"

#include <QDir>

namespace Receiver {
namespace Globals {

namespace {
std::string homeFolder()
{
    // Qt reads $HOME on Unix, and the user's record when it is not set.
    return QDir::homePath().toStdString() + "/";
}
} // namespace

// Composite values follow their parts: one unit, so definition order is initialisation order.
const std::string HOME_PATH = homeFolder();
const std::string CONFIG_PATH = std::string("/Library/Application Support/Tavix/") + "telvane/";
const std::string PERSISTENT_PROPERTIES_FILE = "telvane";
const std::string LOG_FILE = "tl.log";
const std::string CONFIG_FILE = "telvaneconfig";
const std::string LOG_PATH = HOME_PATH + "Library/Logs/Tavix/" + "telvane/";

std::string propertiesConfigFile = CONFIG_PATH + CONFIG_FILE;

bool isEmbeddedReceiver = false;
bool isGuiEnabled = true;
std::atomic<bool> isShowGuiDialogs{true};

} // namespace Globals
} // namespace Receiver
