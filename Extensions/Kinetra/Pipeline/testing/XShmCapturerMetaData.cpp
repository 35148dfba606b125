#include "XShmCapturerMetaData.h"

#include "CapturerPlugins.h"
#include "XFixesCursor.h"
#include "XShmCapturer.h"

#include "Extensions/Kinetra/VideoComponents/ICursorCreator.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"

#include <cstdlib>

namespace KinetraCaptureTesting {

std::string XShmCapturerMetaData::name() const
{
    return XShmCapturer::kName;
}

bool XShmCapturerMetaData::isSupported(ISystemInterface*) const
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

std::vector<MediaOptions> XShmCapturerMetaData::supportedOutputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::RawMedia}}};
}

IScreenCapturerPtr XShmCapturerMetaData::createCapturer(CapturerConfig config) const
{
    return std::make_shared<XShmCapturer>(std::move(config));
}

void registerXShmCapturer(IVideoComponentRegistry* registry)
{
    registry->registerCapturer(std::make_shared<XShmCapturerMetaData>());
    // The screen read is an X display's: so is the cursor shown on it.
    registry->registerCursorCreator(std::make_shared<CursorCreator<XFixesCursor>>());
}

} // namespace KinetraCaptureTesting
