#include "CommandLineTranslator.h"

#include "utilities/Cxx.h"

#include <utility>

namespace Receiver {

namespace {
const std::string CONFIG_FILE_KEY = "Properties.ConfigFile";
const std::string CONNECTION_FILE_SUFFIX = ".telvane";
} // namespace

CommandLineTranslator::CommandLineTranslator(std::shared_ptr<Utilities::IProperties> properties)
    : BasicCommandLineTranslator(std::move(properties))
{
    // The double-dash words are what most programs answer to; without them "--help" would be an
    // ill-formed argument, dropped, and the program would start instead of saying how to use it.
    addCommandLineEntry({"Program.Print.Version", "0", {"-version", "-ver", "-v", "--version"}, 0});
    addCommandLineEntry({"Program.Print.Help", "0", {"-help", "-h", "-?", "--help"}, 0});
    addCommandLineEntry({"Program.RegisterComServer", "0", {"/RegServer", "-RegServer"}, 0});
    addCommandLineEntry({"Program.UnregisterComServer", "0", {"/UnRegServer", "-UnRegServer"}, 0});
    addCommandLineEntry({"Program.Automation.COM.Embed", "0", {"/Embedding", "-Embedding"}, 0});
    addCommandLineEntry({"Program.Automation.Ice.ProxyFile", "", {"-enableIceAutomation"}, 1});
    addCommandLineEntry({"Program.Splash.Enabled", "0", {"-nosplash"}, 0});
    addCommandLineEntry({CONFIG_FILE_KEY, "", {"-config"}, 1});
    addCommandLineEntry({"Program.DirectoryFiles", "", {"-directory"}, -1});
    addCommandLineEntry({"Program.X11.EnableXIM", "0", {"-enablexim"}, 0});
}

std::string CommandLineTranslator::translate(std::uint32_t& position, std::uint32_t argc, const char* const* argv)
{
    std::string result = BasicCommandLineTranslator::translate(position, argc, argv);
    const std::string fullKey = propertiesSystem()->getRootId() + "." + CONFIG_FILE_KEY;
    if (Cxx::endsWith(result, CONNECTION_FILE_SUFFIX) && !Cxx::contains(result, fullKey)) {
        m_connectionFile = result;
        result = fullKey + "=" + result;
    }
    return result;
}

} // namespace Receiver
