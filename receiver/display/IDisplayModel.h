#pragma once

#include "DisplayModelComponent.h"
#include "utilities/Exception.h"

namespace Receiver {

class DisplayView;

// The display-side state of one session: its components by interface id, and the fan-out of the
// life-cycle calls. Lookups may come from any thread once the model is built; initialize,
// onConnect and onDisconnect run on the UI thread.
class IDisplayModel {
public:
    virtual ~IDisplayModel() = default;
    virtual int getComponentCount() = 0;
    // Throws Utilities::Exception "DisplayModel::getView - View not set yet" before initialize.
    virtual DisplayView* getView() = 0;
    // The component under the id (the model keeps it); throws Utilities::Exception
    // "DisplayModel::getComponent - Unknown component request." for an id no component has.
    virtual IDisplayModelComponent* getInternalComponent(int id) = 0;
    virtual void onConnect() = 0;
    virtual void onDisconnect() = 0;
    virtual void initialize(DisplayView* view) = 0;

    // The component that implements I; throws as getInternalComponent does, and with the same
    // text when the component under I's id is not an I.
    template <typename I> I& getComponent()
    {
        auto* component = dynamic_cast<I*>(getInternalComponent(componentId<I>()));
        if (!component)
            throw Utilities::Exception("DisplayModel::getComponent - Unknown component request.");
        return *component;
    }
};

} // namespace Receiver
