#pragma once

#include "Extensions/Kinetra/VideoComponents/CapturerMetaData.h"

#include <cstdint>
#include <string>

namespace KinetraCaptureTesting {

// A synthetic capturer kind's description: BGRA in memory, always supported; creation refused
// with CapturerAccessDeniedException while its screen asks for refusals.
class SyntheticCapturerMetaData : public CapturerMetaData {
public:
    SyntheticCapturerMetaData(std::string name, Speed speed, std::uint32_t screenOffset)
        : m_name(std::move(name)), m_speed(speed), m_screenOffset(screenOffset)
    {
    }
    std::string name() const override { return m_name; }
    Speed speed() const override { return m_speed; }
    std::vector<PropertyInfo> properties() const override { return {}; }
    bool isSupported(ISystemInterface*) const override { return true; }
    std::vector<MediaOptions> supportedOutputs() const override;
    IScreenCapturerPtr createCapturer(CapturerConfig config) const override;

private:
    std::string m_name;
    Speed m_speed;
    std::uint32_t m_screenOffset;
};

} // namespace KinetraCaptureTesting
