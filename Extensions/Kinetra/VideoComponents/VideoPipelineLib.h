#pragma once

#include <memory>
#include <string>

class ISystemInterface;

namespace Utilities {
class IProperties;
}

// The set-up step of the video pipeline library, called once by the extension's property entry
// on the host's thread that registers extension properties.
namespace VideoPipelineLib {

// The extension's mode bits.
constexpr unsigned kReceivingSide = 1;
constexpr unsigned kSendingSide = 2;

// Nothing with a null system; otherwise initialises the component system with it, then registers
// the pipeline library's properties.
void initializeLibrary(ISystemInterface* system, unsigned modes);
// On the sending side only: "MaxImageUpdateRate", the six "PerformanceLog." keys and
// "Compatibility.Cursor.MaxCursorSize", each added with Source DEFAULT, so a key registered first
// by someone else keeps that registration.
void registerVideoPipelineLibraryProperties(const std::shared_ptr<Utilities::IProperties>& properties,
                                            const std::string& applicationPath, unsigned modes);

} // namespace VideoPipelineLib
