#pragma once

#include <QObject>

namespace Receiver {

class IDisplayModel;

// One display-side state component, found in its model by the id of the interface it implements.
// Components reach each other only through the model. The life-cycle calls run on the UI thread.
class IDisplayModelComponent : public QObject {
public:
    ~IDisplayModelComponent() override = default;
    virtual void reset() = 0;
    virtual int id() = 0;
    virtual void onConnect() = 0;
    virtual void onDisconnect() = 0;
    virtual void initialize() = 0;
    virtual IDisplayModel* getParent() = 0;
};

} // namespace Receiver
