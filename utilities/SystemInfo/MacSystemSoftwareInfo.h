#pragma once

#include "SystemSoftwareInfo.h"

namespace Utilities {

// The description on this platform: the version number is "major.minor" of the system's
// version (the patch is not used), the OS version text the product name, a blank and that
// number.
class MacSystemSoftwareInfo : public SystemSoftwareInfo {
public:
    MacSystemSoftwareInfo();
    // A description of the given version, for code that must judge one it does not run on.
    MacSystemSoftwareInfo(long major, long minor, long patch);
    ~MacSystemSoftwareInfo() override;

    void getHostName(std::string& name) const override;
    void getFQDName(std::string& name) const override;
    bool isMacOS() const override { return true; }
    std::string getOSVersionString() const override { return m_osVersion; }
    void initOSVersionsMap() override {}

    std::string getOSVersionBuild() const { return m_build; }
    bool screensHaveSeparateSpaces() const;
    unsigned getMaxSockBuf() const;

private:
    void fill(long major, long minor);

    std::string m_build;
};

} // namespace Utilities
