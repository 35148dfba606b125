#pragma once

#include "IceTelvaneTypeInfo.h"

#include <Ice/Ice.h>

#include <memory>

namespace Receiver {
class IReceiverSession;
}

namespace OrvTelvane {

// The remote display of one session as a controller sees it: its current size, and a request
// for a new one. It shares the session with the session object, so the session stays while any
// display object exists; while the session is not connected both resolution operations raise
// IIcePendingException. SetResolution asks the sender for a desktop of the size given: the local
// screens the rectangle at the view's position covers when they fill it exactly, else one display
// of that size.
//
// Threads: operations on the automation communicator's server threads. The new layout is made
// from the display view's position, which belongs to the UI thread, so SetResolution does its
// session work there.
class IceTelvaneVirtualDisplay : public IIceVirtualDisplay {
public:
    explicit IceTelvaneVirtualDisplay(std::shared_ptr<Receiver::IReceiverSession>& session);

    void Destroy(const Ice::Current& current) override;
    void GetResolution(int& width, int& height, const Ice::Current& current) override;
    void SetResolution(int width, int height, const Ice::Current& current) override;

    virtual void throwIfNotConnected() const;

private:
    std::shared_ptr<Receiver::IReceiverSession> m_session;
};

} // namespace OrvTelvane
