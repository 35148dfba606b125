#pragma once

#include "Extensions/Kinetra/VideoComponents/CapturerMetaData.h"

namespace KinetraCaptureTesting {

// The X display capturer's description: BGRA in memory; supported when $DISPLAY is set.
class XShmCapturerMetaData : public CapturerMetaData {
public:
    std::string name() const override;
    Speed speed() const override { return 20; }
    std::vector<PropertyInfo> properties() const override { return {}; }
    bool isSupported(ISystemInterface*) const override;
    std::vector<MediaOptions> supportedOutputs() const override;
    IScreenCapturerPtr createCapturer(CapturerConfig config) const override;
};

} // namespace KinetraCaptureTesting
