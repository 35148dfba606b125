#include "SystemInfoLog.h"

#include "MacSystemSoftwareInfo.h"
#include "SystemHardwareInfo.h"

#include "utilities/Log/Logger.h"
#include "utilities/Log/SecretMask.h"

#include <string>

namespace Utilities {

namespace {

void infoLine(const std::string& label, const std::string& value)
{
    if (g_logger.isEnabled(Log::INFO)) {
        g_logger.logMessage(std::string(Log::levelWord(Log::INFO)) + label + value + "\n");
    }
}

std::string identifier(const std::string& value)
{
    return g_logger.isEnabled(Log::DEBUG) ? value : Log::maskIdentifier(value);
}

std::string flag(bool value)
{
    return value ? "1" : "0";
}

void errorLine(const char* function, const Exception& exception)
{
    if (g_logger.isEnabled(Log::ERROR)) {
        g_logger.logMessage(std::string(Log::levelWord(Log::ERROR)) + function + " - exception: " + exception.what() +
                            "\n");
    }
}

} // namespace

void LogHardwareInfo()
{
    LogHardwareInfo(*getSystemHardwareInfo());
}

void LogHardwareInfo(const SystemHardwareInfo& info)
{
    try {
        infoLine("Model            : ", info.getModel());
        infoLine("Serial number    : ", identifier(info.getSerialNumber()));
        infoLine("BIOS UUID        : ", identifier(info.getLocalBiosUuid()));
        infoLine("Number of Cores  : ", std::to_string(static_cast<unsigned>(info.getNumCores())));
        infoLine("Is Tavix System  : ", flag(info.isTavixOrQuorrel()));
        infoLine("Is VDI           : ", flag(info.isVdiEnvironment()));
        infoLine("Is Touch Enabled : ", flag(info.isTouchCapable()));
        infoLine("Graphic Adapters : ", info.getAdapterList());
    } catch (const Exception& exception) {
        errorLine("Utilities::LogHardwareInfo", exception);
    }
}

void LogSoftwareInfo()
{
    const MacSystemSoftwareInfo info;
    LogSoftwareInfo(info);
}

void LogSoftwareInfo(const MacSystemSoftwareInfo& info)
{
    try {
        const bool isLinux = info.isLinux();
        std::string hostName;
        info.getHostName(hostName);
        infoLine("OSVersionString  : ", info.getOSVersionString() + " " + info.getOSVersionBuildString());
        infoLine("Hostname         : ", identifier(hostName));
        if (isLinux) {
            infoLine("Is RedHat        : ", flag(info.isRedHat()));
            infoLine("Is Gnome Running : ", flag(info.isGnomeRunning()));
            infoLine("Is Gnome SSaver  : ", flag(info.isGnomeScreensaverRunning()));
        }
        if (g_logger.isEnabled(Log::DEBUG)) {
            g_logger.logMessage(std::string(Log::levelWord(Log::DEBUG)) +
                                (info.screensHaveSeparateSpaces()
                                     ? "Screens have separate spaces, borderless mode may not work"
                                     : "Screens have a single space, borderless mode should work") +
                                "\n");
        }
    } catch (const Exception& exception) {
        errorLine("Utilities::LogSoftwareInfo", exception);
    }
}

} // namespace Utilities
