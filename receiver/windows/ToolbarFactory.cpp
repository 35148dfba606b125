#include "ToolbarFactory.h"

#include "NullToolbar.h"

namespace Receiver {

IToolbar* ToolbarFactory::create(QWidget*)
{
    // The session commands are reached through the menu bar, the setup-mode keys and the control
    // panel on this platform; the full Toolbar is built but not handed out.
    return new NullToolbar;
}

} // namespace Receiver
