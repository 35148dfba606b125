#pragma once

#include "Extensions/Kinetra/VideoComponents/VideoComponentsFwd.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ISystemInterface;
class PluginRegistry;

namespace Utilities {
class PropertiesSystem;
}

namespace KinetraCaptureTesting {

// What the capturer plug-ins register: the synthetic capturers ("SyntheticCapturer", every source
// id, SyntheticScreen's pictures, and "SyntheticBackupCapturer" to name as the reliable one) and the X display capturer
// ("XShmCapturer", the root window of $DISPLAY through shared memory) with the cursor of that display (XFixesCursor).
// The plug-ins' entries call these; they live in the test program, which exports them.
void registerSyntheticCapturer(IVideoComponentRegistry* registry);
void registerXShmCapturer(IVideoComponentRegistry* registry);

// The component system of a sending-side test: a scratch program folder whose Extensions/Video
// holds copies of the given plug-ins, a host with a property system (the pipeline library's
// settings registered, "MaxImageUpdateRate" as given), and a PluginRegistry with the built-in
// components that loads the plug-ins and becomes the process-wide registry. The destructor
// resets the process-wide registry.
class CapturerPlugins {
public:
    explicit CapturerPlugins(const std::vector<std::string>& plugins, const std::string& maxImageUpdateRate = "60");
    ~CapturerPlugins();
    CapturerPlugins(const CapturerPlugins&) = delete;
    CapturerPlugins& operator=(const CapturerPlugins&) = delete;

    std::shared_ptr<Utilities::PropertiesSystem> properties() const;
    ISystemInterface* system() const;
    // The plug-ins the registry kept open.
    std::vector<std::string> loaded() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace KinetraCaptureTesting
