#include "receiver/windows/contract/WindowMode.h"

namespace Receiver {

void registerWindowModeMetaType()
{
    static const int id = qRegisterMetaType<WindowMode>("WindowMode");
    (void)id;
}

} // namespace Receiver
