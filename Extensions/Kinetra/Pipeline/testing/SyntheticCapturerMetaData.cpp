#include "SyntheticCapturerMetaData.h"

#include "CapturerPlugins.h"
#include "SyntheticCapturer.h"
#include "SyntheticScreen.h"

#include "Extensions/Kinetra/VideoComponents/CapturerAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"

namespace KinetraCaptureTesting {

std::string SyntheticCapturerMetaData::name() const
{
    return SyntheticCapturer::kName;
}

std::vector<MediaOptions> SyntheticCapturerMetaData::supportedOutputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::RawMedia}}};
}

IScreenCapturerPtr SyntheticCapturerMetaData::createCapturer(CapturerConfig config) const
{
    if (SyntheticScreen::instance().takeRefusedCreation(config.id))
        throw CapturerAccessDeniedException("SyntheticCapturer - access to the screen refused on request");
    return std::make_shared<SyntheticCapturer>(std::move(config));
}

void registerSyntheticCapturer(IVideoComponentRegistry* registry)
{
    registry->registerCapturer(std::make_shared<SyntheticCapturerMetaData>());
}

} // namespace KinetraCaptureTesting
