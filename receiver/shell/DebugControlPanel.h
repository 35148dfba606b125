#pragma once

#include "receiver/shell/IDebugControlPanel.h"

#include <memory>
#include <string>

namespace Receiver {

// The loaded debug panel, or empty. Its deleter frees the panel through the library's
// "destroyDebugControlPanel" and closes the library only after that has returned. Main thread.
extern std::shared_ptr<IDebugControlPanel> g_controlPanel;

// Loads executableFolder + "/DebugPlugins/libDebugControlPanel.dylib" into g_controlPanel and sets
// it up. Only a file that nobody but the user or root could have placed in that folder is opened;
// a refused file is logged at WARN. Without the file, or when the library cannot be used, nothing
// happens and nothing is logged: the program runs unchanged without the panel. Never throws.
void loadDebugControlPanel(const std::string& executableFolder);

} // namespace Receiver
