#pragma once

#include "IFloorControlState.h"

#include <atomic>

class QEvent;

namespace Receiver {

// Whether this receiver owns the floor. The sender's word may arrive on any thread; it is posted
// to this object, so the flag changes and signalFloorOwnerChanged is emitted on the object's own
// thread (the UI thread), once for every word, also when the value stays the same.
class FloorControlState : public IFloorControlState {
    Q_OBJECT

public:
    explicit FloorControlState(IDisplayModel* parent);

    bool isOwner() const override;
    // Any thread.
    void updateFloorOwner(bool owner) override;
    // Any thread: the owner flag becomes true (a receiver alone with its sender) once the posted
    // word is handled.
    void reset() override;

protected:
    void customEvent(QEvent* event) override;

private:
    // A sender speaks of the floor only in a collaboration session, where several receivers share
    // it; a receiver alone with its sender, which hears nothing of the floor, holds it.
    std::atomic<bool> m_owner{true};
};

} // namespace Receiver
