#include "receiver/shell/DebugControlPanel.h"

#include "utilities/LibraryLoader/LibraryLoader.h"
#include "utilities/LibraryLoader/LibraryRefusedException.h"
#include "utilities/LibraryLoader/TrustedFolderAuthenticator.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/StatisticsAccessor.h"

#include <filesystem>

namespace Receiver {

std::shared_ptr<IDebugControlPanel> g_controlPanel;

namespace {

void releasePanel(const std::shared_ptr<Utilities::LibraryLoader>& loader, IDebugControlPanel* panel)
{
    try {
        loader->getFunction<DestroyDebugControlPanelFunction>("destroyDebugControlPanel")(panel);
    } catch (...) {
        // A library without the export cannot free its panel; it is still closed with the loader.
    }
}

} // namespace

void loadDebugControlPanel(const std::string& executableFolder)
{
    const std::string folder = executableFolder + "/DebugPlugins";
    const std::string path = folder + "/libDebugControlPanel.dylib";
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        return;
    }
    try {
        auto loader =
            std::make_shared<Utilities::LibraryLoader>(path, std::make_shared<TrustedFolderAuthenticator>(folder));
        IDebugControlPanel* panel = loader->getFunction<CreateDebugControlPanelFunction>("createDebugControlPanel")();
        if (panel == nullptr) {
            return;
        }
        g_controlPanel.reset(panel, [loader](IDebugControlPanel* p) { releasePanel(loader, p); });
        g_controlPanel->setUp(executableFolder, [] { return Utilities::StatisticsAccessor::instance("Root")->root(); });
        LOG_INFO("ReceiverApplication::run - loaded debug control panel");
    } catch (const Utilities::LibraryRefusedException& e) {
        LOG_WARN("[" << path << "]" << e.what());
    } catch (...) {
        // A panel that does not work is as good as none; it is not part of the program.
    }
}

} // namespace Receiver
