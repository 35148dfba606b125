#pragma once

#include "IceTelvaneTypeInfo.h"

#include <Ice/Ice.h>

namespace Receiver {
class IUiDirector;
}

namespace OrvTelvane {

// A controller's switch of the one control panel window and of the receiver's error message
// boxes: a thin forwarder to the UI director. Show and Hide return once the change is posted to
// the UI thread; the error-box switch takes effect at once. Server threads only.
class IceTelvaneControlPanel : public IIceControlPanel {
public:
    explicit IceTelvaneControlPanel(Receiver::IUiDirector& director);

    void Destroy(const Ice::Current& current) override;
    void Show(const Ice::Current& current) override;
    void Hide(const Ice::Current& current) override;
    void ShowErrorDialogs(const Ice::Current& current) override;
    void HideErrorDialogs(const Ice::Current& current) override;

private:
    Receiver::IUiDirector* m_director;
};

} // namespace OrvTelvane
