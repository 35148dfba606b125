#include "MacSystemSoftwareInfo.h"

#include "platform/SystemInfo/SystemDescription.h"
#include "utilities/Log/LogStream.h"

#include <cstdio>
#include <vector>

const std::string WinOSNames::WINDOWS_2K = "Windows 2000";
const std::string WinOSNames::WINDOWS_XP = "Windows XP";
const std::string WinOSNames::WINDOWS_VISTA = "Windows Vista";
const std::string WinOSNames::WINDOWS_7 = "Windows 7";
const std::string WinOSNames::WINDOWS_8 = "Windows 8";
const std::string WinOSNames::WINDOWS_8_1 = "Windows 8.1";
const std::string WinOSNames::WINDOWS_10 = "Windows 10";
const std::string WinOSNames::WINDOWS_11 = "Windows 11";
const std::string WinOSNames::WINDOWS_DEFAULT = "Windows ";

const std::string WinOSVersions::WINDOWS_2K = "5.0";
const std::string WinOSVersions::WINDOWS_XP = "5.1";
const std::string WinOSVersions::WINDOWS_XP_2 = "5.2";
const std::string WinOSVersions::WINDOWS_VISTA = "6.0";
const std::string WinOSVersions::WINDOWS_7 = "6.1";
const std::string WinOSVersions::WINDOWS_8 = "6.2";
const std::string WinOSVersions::WINDOWS_8_1 = "6.3";
const std::string WinOSVersions::WINDOWS_10 = "10.0";
const std::string WinOSVersions::WINDOWS_11 = "11.0";

const std::string LinuxReleaseFiles::SYSTEM_RELEASE = "system-release";
const std::string LinuxReleaseFiles::REDHAT_RELEASE = "redhat-release";
const std::string LinuxReleaseFiles::CENTOS_RELEASE = "CentOS-release";
const std::string LinuxReleaseFiles::SUSE_RELEASE = "SuSE-release";
const std::string LinuxReleaseFiles::DEBIAN_RELEASE = "debian_version";

const std::string MacOSVersions::MAC_OS_YOSEMITE = "10.10";
const std::string MacOSVersions::MAC_OS_EL_CAPITAN = "10.11";
const std::string MacOSVersions::MAC_OS_SIERRA = "10.12";

namespace Utilities {

namespace {

// "10.12" as its numeric components; false for anything that is not digits separated by
// single dots.
bool parseVersion(const std::string& text, std::vector<unsigned long long>& parts)
{
    parts.clear();
    unsigned long long value = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (value > 1000000000ull) {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
            digits = true;
        } else if (c == '.' && digits) {
            parts.push_back(value);
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits) {
        return false;
    }
    parts.push_back(value);
    return true;
}

} // namespace

SystemSoftwareInfo::~SystemSoftwareInfo() = default;

void SystemSoftwareInfo::getHostName(std::string& name) const
{
    name = "unknown";
}

void SystemSoftwareInfo::getFQDName(std::string& name) const
{
    name = "unknown";
}

bool SystemSoftwareInfo::isOSVersionGreaterOrEqualThan(const std::string& version) const
{
    std::vector<unsigned long long> mine;
    std::vector<unsigned long long> theirs;
    if (!parseVersion(m_versionNumber, mine) || !parseVersion(version, theirs)) {
        LOG_DEBUG("Can't compare WinOS versions.");
        return false;
    }
    // Missing components count as 0, so "11" equals "11.0".
    const std::size_t n = std::max(mine.size(), theirs.size());
    mine.resize(n, 0);
    theirs.resize(n, 0);
    return mine >= theirs;
}

MacSystemSoftwareInfo::MacSystemSoftwareInfo()
{
    long major = 0;
    long minor = 0;
    long patch = 0;
    Platform::osVersion(major, minor, patch);
    fill(major, minor);
}

MacSystemSoftwareInfo::MacSystemSoftwareInfo(long major, long minor, long)
{
    fill(major, minor);
}

MacSystemSoftwareInfo::~MacSystemSoftwareInfo() = default;

void MacSystemSoftwareInfo::fill(long major, long minor)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%ld.%ld", major, minor);
    m_versionNumber = text;
    m_osVersion = Platform::osProductName() + " " + m_versionNumber;
    m_build = m_versionNumber;
}

void MacSystemSoftwareInfo::getHostName(std::string& name) const
{
    name = "unknown";
}

void MacSystemSoftwareInfo::getFQDName(std::string& name) const
{
    name = "unknown";
}

bool MacSystemSoftwareInfo::screensHaveSeparateSpaces() const
{
    return Platform::screensHaveSeparateSpaces();
}

unsigned MacSystemSoftwareInfo::getMaxSockBuf() const
{
    return Platform::maxSocketBuffer();
}

} // namespace Utilities
