#include "CapturerPlugins.h"

#include "Extensions/Kinetra/VideoComponents/PluginRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/VideoPipelineLib.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"

namespace KinetraCaptureTesting {

namespace {
void (*volatile g_keepSynthetic)(IVideoComponentRegistry*) = nullptr;
void (*volatile g_keepXShm)(IVideoComponentRegistry*) = nullptr;
} // namespace

struct CapturerPlugins::State {
    Utilities::Testing::ScratchFolder program;
    KinetraTesting::FakeSystemInterface system;
    std::shared_ptr<PluginRegistry> registry;
};

CapturerPlugins::CapturerPlugins(const std::vector<std::string>& plugins, const std::string& maxImageUpdateRate)
    : m_state(std::make_unique<State>())
{
    // The plug-ins resolve these from the program: a store the optimiser must keep links them in.
    g_keepSynthetic = &registerSyntheticCapturer;
    g_keepXShm = &registerXShmCapturer;

    VideoComponents::resetRegistry();
    m_state->system.applicationPath = m_state->program.path().string();
    m_state->system.props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    std::vector<std::string> paths;
    for (const std::string& plugin : plugins)
        paths.push_back(
            m_state->program
                .place(plugin, std::filesystem::path("Extensions/Video") / std::filesystem::path(plugin).filename())
                .string());
    VideoPipelineLib::registerVideoPipelineLibraryProperties(m_state->system.props, m_state->system.applicationPath,
                                                             VideoPipelineLib::kSendingSide);
    m_state->system.props->setPropertyValue("MaxImageUpdateRate", maxImageUpdateRate, Utilities::IProperty::CODE);
    m_state->registry = std::make_shared<PluginRegistry>(&m_state->system, true);
    // Loads the plug-ins of the folder and registers every component's settings.
    VideoComponents::initializeWithRegistry(m_state->registry);
}

CapturerPlugins::~CapturerPlugins()
{
    VideoComponents::resetRegistry();
    m_state->registry.reset();
}

std::shared_ptr<Utilities::PropertiesSystem> CapturerPlugins::properties() const
{
    return m_state->system.props;
}

ISystemInterface* CapturerPlugins::system() const
{
    return &m_state->system;
}

std::vector<std::string> CapturerPlugins::loaded() const
{
    return m_state->registry->loadedPlugins();
}

} // namespace KinetraCaptureTesting
