#pragma once

#include <functional>

class QObject;

namespace Receiver {

class IDisplayViewWindow;
class IMenuBar;

// The director's menu bar: always the native one (MacMenuBar), owned by parent. displayWindow
// names the display window the session menus act on; empty: the application's active window
// when it is a display window.
class MenuBarFactory {
public:
    static IMenuBar* create(QObject* parent, std::function<IDisplayViewWindow*()> displayWindow = {});
};

} // namespace Receiver
