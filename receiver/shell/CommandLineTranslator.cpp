#include "CommandLineTranslator.h"

#include "utilities/Cxx.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Receiver {

namespace {
const std::string CONFIG_FILE_KEY = "Properties.ConfigFile";
const std::string CONNECTION_FILE_SUFFIX = ".telvane";

// How Qt's application object takes an option: alone, with the argument after it, or also written
// as one word "-option=value".
enum class QtForm { Flag, Value, ValueOrJoined, Joined };

struct QtOption {
    const char* name;
    QtForm form;
};

// The options that Qt's application object (its own, its widgets' and the X11 platform's) takes
// out of the arguments it is made with. The program's Qt application reads them; here they are
// passed over, so that they neither become settings nor are reported as words nobody takes.
constexpr QtOption QT_OPTIONS[] = {
    {"-platform", QtForm::Value},
    {"-platformpluginpath", QtForm::Value},
    {"-platformtheme", QtForm::Value},
    {"-plugin", QtForm::Value},
    {"-qwindowgeometry", QtForm::Value},
    {"-qwindowicon", QtForm::Value},
    {"-qwindowtitle", QtForm::Value},
    {"-session", QtForm::Value},
    {"-display", QtForm::Value},
    {"-geometry", QtForm::Value},
    {"-title", QtForm::Value},
    {"-icon", QtForm::Value},
    {"-name", QtForm::Value},
    {"-visual", QtForm::Value},
    {"-style", QtForm::ValueOrJoined},
    {"-stylesheet", QtForm::ValueOrJoined},
    {"-qmljsdebugger", QtForm::Joined},
    {"-reverse", QtForm::Flag},
    {"-widgetcount", QtForm::Flag},
    {"-nograb", QtForm::Flag},
    {"-dograb", QtForm::Flag},
};

// Whether the argument at position is one of Qt's options (Qt reads "--option" as "-option"); moves
// the position over its value. An option that lacks its value is left alone, as Qt leaves it.
bool passOverQtOption(std::uint32_t& position, std::uint32_t argc, const char* const* argv)
{
    std::string argument = commandLineArgument(argv, position);
    if (argument.compare(0, 2, "--") == 0) {
        argument.erase(0, 1);
    }
    for (const QtOption& option : QT_OPTIONS) {
        const std::string name = option.name;
        const bool joins = option.form == QtForm::ValueOrJoined || option.form == QtForm::Joined;
        if (joins && argument.compare(0, name.size() + 1, name + "=") == 0) {
            return true;
        }
        if (argument != name || option.form == QtForm::Joined) {
            continue;
        }
        if (option.form == QtForm::Flag) {
            return true;
        }
        if (position + 1 >= argc) {
            return false;
        }
        ++position;
        return true;
    }
    return false;
}
} // namespace

CommandLineTranslator::CommandLineTranslator(std::shared_ptr<Utilities::IProperties> properties)
    : BasicCommandLineTranslator(std::move(properties))
{
    // Aliases are exact words: "--help" is none, and is said on standard error as an argument the
    // program ignores.
    addCommandLineEntry({"Program.Print.Version", "0", {"-version", "-ver", "-v"}, 0});
    addCommandLineEntry({"Program.Print.Help", "0", {"-help", "-h", "-?"}, 0});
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
    if (position > 0 && passOverQtOption(position, argc, argv)) {
        return {};
    }
    std::string result = BasicCommandLineTranslator::translate(position, argc, argv);
    const std::string fullKey = propertiesSystem()->getRootId() + "." + CONFIG_FILE_KEY;
    if (Cxx::endsWith(result, CONNECTION_FILE_SUFFIX) && !Cxx::contains(result, fullKey)) {
        m_connectionFile = result;
        result = fullKey + "=" + result;
    }
    return result;
}

} // namespace Receiver
