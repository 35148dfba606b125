/*
 * Pairs the activation hooks through one flag.
 */
#include "ActiveObj.h"

namespace Utilities {

void ActiveObj::activate()
{
    if (!m_active) {
        doActivate();
        // Set after the hook, so isActive is still false while doActivate runs.
        m_active = true;
    }
}

void ActiveObj::deactivate()
{
    if (m_active) {
        doDeactivate();
        m_active = false;
    }
}

bool ActiveObj::isActive() const
{
    return m_active;
}

void ActiveObj::removeCircularDependencies()
{
    doRemoveCircularDependencies();
}

} // namespace Utilities
