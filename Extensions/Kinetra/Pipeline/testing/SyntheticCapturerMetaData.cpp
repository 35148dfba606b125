#include "SyntheticCapturerMetaData.h"

#include "CapturerPlugins.h"
#include "SyntheticCapturer.h"
#include "SyntheticScreen.h"

#include "Extensions/Kinetra/VideoComponents/CapturerAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"

namespace KinetraCaptureTesting {

std::vector<MediaOptions> SyntheticCapturerMetaData::supportedOutputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::RawMedia}}};
}

IScreenCapturerPtr SyntheticCapturerMetaData::createCapturer(CapturerConfig config) const
{
    if (SyntheticScreen::instance().takeRefusedCreation(config.id + m_screenOffset))
        throw CapturerAccessDeniedException("SyntheticCapturer - access to the screen refused on request");
    return std::make_shared<SyntheticCapturer>(std::move(config), m_name, m_screenOffset);
}

void registerSyntheticCapturer(IVideoComponentRegistry* registry)
{
    registry->registerCapturer(std::make_shared<SyntheticCapturerMetaData>(SyntheticCapturer::kName, 10, 0));
    registry->registerCapturer(std::make_shared<SyntheticCapturerMetaData>(SyntheticCapturer::kBackupName, 1,
                                                                           SyntheticCapturer::kBackupScreenOffset));
}

} // namespace KinetraCaptureTesting
