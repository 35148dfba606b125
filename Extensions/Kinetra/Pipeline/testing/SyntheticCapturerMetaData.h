#pragma once

#include "Extensions/Kinetra/VideoComponents/CapturerMetaData.h"

namespace KinetraCaptureTesting {

// The synthetic capturer's description: BGRA in memory, always supported; creation refused with
// CapturerAccessDeniedException while its screen asks for refusals.
class SyntheticCapturerMetaData : public CapturerMetaData {
public:
    std::string name() const override;
    Speed speed() const override { return 10; }
    std::vector<PropertyInfo> properties() const override { return {}; }
    bool isSupported(ISystemInterface*) const override { return true; }
    std::vector<MediaOptions> supportedOutputs() const override;
    IScreenCapturerPtr createCapturer(CapturerConfig config) const override;
};

} // namespace KinetraCaptureTesting
