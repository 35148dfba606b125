#pragma once

#include "IDisplayModelComponent.h"
#include "utilities/UID.h"

namespace Receiver {

// The id every caller uses for interface I: drawn at static initialisation, or here when that has
// not run yet.
template <typename I> int componentId()
{
    if (Utilities::UID<I>::_id == 0)
        Utilities::UID<I>::_id = static_cast<int>(Utilities::createUID());
    return Utilities::UID<I>::_id;
}

// Base of a component implementing interface I: the id of I, the parent model (not owned) and
// life-cycle calls that do nothing. Constructed without a Qt parent.
template <typename I> class DisplayModelComponent : public IDisplayModelComponent, public Utilities::UID<I> {
public:
    explicit DisplayModelComponent(IDisplayModel* parent) : m_parent(parent) {}

    void reset() override {}
    int id() override { return componentId<I>(); }
    void onConnect() override {}
    void onDisconnect() override {}
    void initialize() override {}
    IDisplayModel* getParent() override { return m_parent; }

private:
    IDisplayModel* m_parent;
};

} // namespace Receiver
