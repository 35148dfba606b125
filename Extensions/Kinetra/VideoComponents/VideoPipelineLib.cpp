#include "VideoPipelineLib.h"

#include "VideoComponents.h"

#include "Properties/IProperties.h"
#include "Properties/PropertyInfo.h"
#include "receiver/extensions/ISystemInterface.h"

#include <utility>

namespace VideoPipelineLib {

void initializeLibrary(ISystemInterface* system, unsigned modes)
{
    if (system == nullptr)
        return;
    VideoComponents::initializeWithSystem(system);
    registerVideoPipelineLibraryProperties(system->properties(), system->getApplicationPath(), modes);
}

void registerVideoPipelineLibraryProperties(const std::shared_ptr<Utilities::IProperties>& properties,
                                            const std::string& applicationPath, unsigned modes)
{
    if ((modes & kSendingSide) == 0 || !properties)
        return;
    const std::pair<const char*, std::string> defaults[] = {
        {"MaxImageUpdateRate", "60"},
        {"PerformanceLog.FPS.IsEnabled", "0"},
        {"PerformanceLog.SampleRate.IsEnabled", "0"},
        {"PerformanceLog.ActiveWindow.IsEnabled", "0"},
        {"PerformanceLog.Filename", applicationPath + "/performance.log"},
        {"PerformanceLog.MaxFileSize", "5120"},
        {"PerformanceLog.Latency.LogFrequency", "10"},
        {"Compatibility.Cursor.MaxCursorSize", "2048"},
    };
    for (const auto& entry : defaults) {
        PropertyInfo info;
        info.name = entry.first;
        info.value = entry.second;
        info.isMutable = true;
        properties->addProperty(std::move(info), Utilities::IProperty::DEFAULT);
    }
}

} // namespace VideoPipelineLib
