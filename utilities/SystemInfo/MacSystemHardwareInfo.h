#pragma once

#include "SystemHardwareInfo.h"

namespace Utilities {

// The description on this platform: model and machine UUID from the platform layer, the core
// count from the system, no machine-class flags. Its manufacturer and model tests answer false.
class MacSystemHardwareInfo : public SystemHardwareInfo {
public:
    MacSystemHardwareInfo();
    ~MacSystemHardwareInfo() override;

    bool biosManufacturerContains(const std::string&) const override { return false; }
    bool biosModelContains(const std::string&) const override { return false; }

    // How many descriptions have been built in this process.
    static int instancesBuilt();

protected:
    void initStandardInfo();
    void initNumCores();
    void initDisplays();
    void initModel();
    void initBiosUuid();
};

} // namespace Utilities
