#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <IceUtil/Handle.h>

// The local face of the pen channel; it adds nothing to the device session.
namespace OrvPen {

class MacPenReceiverSessionIntf : public virtual OrvCore::DeviceSessionIntf {};
typedef IceUtil::Handle<MacPenReceiverSessionIntf> MacPenReceiverSessionIntfPtr;

} // namespace OrvPen
