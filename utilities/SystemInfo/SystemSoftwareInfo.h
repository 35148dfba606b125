#pragma once

// The operating-system description: version texts and comparisons, host names and a few
// platform settings. Each user makes its own; the fields are fixed at construction, nothing
// locks and nothing throws.

#include <string>

class WinOSNames {
public:
    static const std::string WINDOWS_2K, WINDOWS_XP, WINDOWS_VISTA, WINDOWS_7, WINDOWS_8, WINDOWS_8_1, WINDOWS_10,
        WINDOWS_11, WINDOWS_DEFAULT;
};

class WinOSVersions {
public:
    static const std::string WINDOWS_2K, WINDOWS_XP, WINDOWS_XP_2, WINDOWS_VISTA, WINDOWS_7, WINDOWS_8, WINDOWS_8_1,
        WINDOWS_10, WINDOWS_11;
};

class LinuxReleaseFiles {
public:
    static const std::string SYSTEM_RELEASE, REDHAT_RELEASE, CENTOS_RELEASE, SUSE_RELEASE, DEBIAN_RELEASE;
};

class MacOSVersions {
public:
    static const std::string MAC_OS_YOSEMITE, MAC_OS_EL_CAPITAN, MAC_OS_SIERRA;
};

namespace Utilities {

class SystemSoftwareInfo {
public:
    SystemSoftwareInfo() = default;
    virtual ~SystemSoftwareInfo();

    virtual void getHostName(std::string& name) const;
    virtual void getFQDName(std::string& name) const;
    virtual bool isWindowsXP() const { return isOSVersionEqualTo(WinOSNames::WINDOWS_XP); }
    virtual bool isWindowsXPOrLater() const { return isOSVersionGreaterOrEqualThan(WinOSVersions::WINDOWS_XP); }
    virtual bool isWindowsVistaOrLater() const { return isOSVersionGreaterOrEqualThan(WinOSVersions::WINDOWS_VISTA); }
    virtual bool isWindowsBuildNumberGreaterOrEqualThan(unsigned) const { return false; }
    virtual bool isWindows64() const { return m_isWindows64; }
    virtual bool isFusEnabled() const { return m_isFusEnabled; }
    virtual bool isFusEnabledOnXP() const { return isFusEnabled() && isWindowsXP(); }
    virtual bool isSystemInDomain() const { return m_isSystemInDomain; }
    virtual bool isDllInSystemDir(const std::string&) const { return false; }
    virtual bool isLinux() const { return m_isLinux; }
    virtual bool isRedHat() const { return false; }
    virtual bool isGnomeRunning() const { return false; }
    virtual bool isGnomeScreensaverRunning() const { return false; }
    virtual bool isMacOS() const { return false; }
    virtual std::string getOSVersionString() const { return "unknown"; }
    virtual std::string getOSVersionBuildString() const { return std::string(); }
    // Compares the version number with text ("10.12") component by component as numbers, so
    // 10.10 is newer than 10.9. Text that is not a dotted number is logged and gives false.
    virtual bool isOSVersionGreaterOrEqualThan(const std::string& version) const;
    virtual bool isOSVersionEqualTo(const std::string& osVersion) const { return m_osVersion == osVersion; }
    virtual void initOSVersionsMap() = 0;

    const std::string& getVersionNumber() const { return m_versionNumber; }

protected:
    bool m_isWindows64 = false;
    bool m_isLinux = false;
    bool m_isSystemInDomain = false;
    bool m_isFusEnabled = false;
    std::string m_versionNumber;
    std::string m_osVersion;
};

} // namespace Utilities
