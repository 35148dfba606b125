/*
 * Writes a source as log text and supplies the interface's default behaviour, where the device
 * check asks the implementation's own getHardwareDevice for the same source.
 */
#include "ICompositor.h"

#include "utilities/EnumParser.h"
#include "video/Frames/IHardwareDevice.h"

std::wostream& operator<<(std::wostream& stream, const SourceInfo& source)
{
    const std::string orientation = Cxx::getParser<FrameOrientation>().toString(source.orientation);
    stream << L"[ " << source.id << L", [ " << source.rect.left << L", " << source.rect.top << L", "
           << source.rect.right << L", " << source.rect.bottom << L" ], "
           << std::wstring(orientation.begin(), orientation.end()) << L", " << (source.primary ? 1 : 0) << L", "
           << source.dpi << L"]";
    return stream;
}

bool ICompositor::supportsInputFrom(const IHardwareDevicePtr& device, const SourceInfo& source) const
{
    // The null test comes first, so an empty device gives false without getHardwareDevice being
    // asked.
    return device && device->isSameDevice(getHardwareDevice(source));
}

void ICompositor::createResources(const SourceInfo&) {}
