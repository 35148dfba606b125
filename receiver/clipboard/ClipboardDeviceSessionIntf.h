#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

// The local face of the clipboard channel; it adds nothing to the device session.
namespace OrvClipboard {

class ClipboardDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {};

} // namespace OrvClipboard
