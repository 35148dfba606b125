#include "ProgramEntry.h"

#include "AutomationControls.h"
#include "ReceiverProgramInfo.h"
#include "receiver/globals/Globals.h"

#include "platform/AppServices/AppServices.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogCacher.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Singleton.h"

#include <algorithm>
#include <iostream>

namespace Receiver {

namespace {

bool isTrue(std::string value)
{
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "1" || value == "true";
}

std::string withoutQuotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

} // namespace

void displayMessage(const std::string& text)
{
    std::cerr << text << std::endl;
}

std::string versionLine()
{
    const auto* info = ReceiverProgramInfo::Instance();
    return info->getProductName().toStdString() + " - " + info->getReceiverVersion().toStdString() +
           "    Build Date: " + info->getDateCode().toStdString();
}

std::string usageText(const std::string& programPath)
{
    return "Usage: " + programPath + "\n" +
           " [-config file]\n"
           " [-directory file [file2, file3, ...] ]\n"
           " [-nosplash]\n"
           " [-v | -ver | -version]\n"
           " [-h | -help | -?]\n";
}

std::optional<std::string> printRequest(const Utilities::IProperties& properties)
{
    if (isTrue(properties.getPropertyValue("Program.Print.Version"))) {
        return versionLine();
    }
    if (isTrue(properties.getPropertyValue("Program.Print.Help"))) {
        return usageText(properties.getPropertyValue("Program.Path"));
    }
    return std::nullopt;
}

std::vector<std::string> quotedWords(const std::string& value)
{
    // Each pair of quotes in turn, read in one pass: a person's path may be long, and a
    // backtracking matcher recurses once per character of it.
    std::vector<std::string> words;
    for (std::size_t open = value.find('"'); open != std::string::npos; open = value.find('"', open)) {
        const std::size_t close = value.find('"', open + 1);
        if (close == std::string::npos) {
            break;
        }
        words.push_back(value.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

std::optional<int> handleCommandLineProperties(const Utilities::IProperties& properties)
{
    if (!properties.getPropertyValue("Program.Automation.Ice.ProxyFile").empty()) {
        Globals::isEmbeddedReceiver = true;
        Globals::isGuiEnabled = false;
        Globals::isShowGuiDialogs = false;
        try {
            AutomationControls::setInstance(AutomationControls::makeIceInstance());
            const std::string file = withoutQuotes(properties.getPropertyValue("Program.Automation.Ice.ProxyFile"));
            if (file.empty() || file.front() == '-') {
                displayMessage("Filename not specified with -enableIceAutomation command line option!");
                return 1;
            }
            Globals::isWriteEndpointToFile = true;
            Globals::endpointFilename = file;
        } catch (...) {
            displayMessage("Caught exception trying to create IceAutomationControls.");
            return 1;
        }
    }
    if (isTrue(properties.getPropertyValue("Program.Splash.Enabled"))) {
        Globals::isShowSplash = false;
    }
    const std::string configFile = properties.getPropertyValue("Properties.ConfigFile");
    if (!configFile.empty()) {
        Globals::propertiesConfigFile = configFile;
    }
    const std::string directoryFiles = properties.getPropertyValue("Program.DirectoryFiles");
    if (!directoryFiles.empty()) {
        Globals::directoryModeReceiver = true;
        if (directoryFiles != "1") {
            for (auto& word : quotedWords(directoryFiles)) {
                Globals::directoryLocations.push_back(std::move(word));
            }
        }
    }
    if (isTrue(properties.getPropertyValue("Program.X11.EnableXIM"))) {
        LOG_WARN("-enablexim is no longer a valid command line option");
    }
    return std::nullopt;
}

void prepareMainThread()
{
    Utilities::Singleton<Utilities::LogCacher>::Instance();
    Utilities::CustomEventInvoker::initMainThreadId();
    // Each display window is a window of its own; the desktop must not gather them as tabs.
    MacPlatform::setAllowsAutomaticWindowTabbing(false);
}

} // namespace Receiver
