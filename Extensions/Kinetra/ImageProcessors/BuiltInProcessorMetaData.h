#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessorMetaData.h"

#include <string>

// What the built-in processors' descriptions share: a name, a speed and a role set given at
// construction, on the CPU, 8-bit BGRA or RGBA in and out, no settings, supported everywhere.
// A description overrides what differs and creates its processor.
class BuiltInProcessorMetaData : public ImageProcessorMetaData {
public:
    BuiltInProcessorMetaData(std::string name, Speed speed, ImageProcessorRoles roles);

    std::string name() const override;
    Speed speed() const override;
    std::vector<PropertyInfo> properties() const override;
    bool isSupported(ISystemInterface* system) const override;
    std::vector<MediaOptions> supportedInputs() const override;
    std::vector<MediaOptions> supportedOutputs() const override;
    ImageProcessorRoles roles() const override;
    ProcessingMode mode() const override;

private:
    std::string m_name;
    Speed m_speed;
    ImageProcessorRoles m_roles;
};
