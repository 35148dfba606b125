#include "MenuBarFactory.h"

#include "MacMenuBar.h"

namespace Receiver {

IMenuBar* MenuBarFactory::create(QObject* parent, std::function<IDisplayViewWindow*()> displayWindow)
{
    return new MacMenuBar(parent, std::move(displayWindow));
}

} // namespace Receiver
