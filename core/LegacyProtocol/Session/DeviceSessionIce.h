#pragma once

#include "core/LegacyProtocol/Session/SessionIce.h"

// The base of every channel's receiver-side device session: the paired session on a channel's
// local interface (I derives from DeviceSessionIntf), adding nothing.
namespace OrvCore {

template <typename I> class DeviceSessionIce : public SessionIce<I> {
public:
    DeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter)
        : SessionIce<I>(communicator, adapter)
    {
    }
};

} // namespace OrvCore
