#include "MenuBarFactory.h"

#include "MacMenuBar.h"

namespace Receiver {

IMenuBar* MenuBarFactory::create(QObject* parent)
{
    return new MacMenuBar(parent);
}

} // namespace Receiver
