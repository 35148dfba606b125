#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

// The local face of the USB channel; it adds nothing to the device session.
namespace OrvUsb {

class PhysicalUsbDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {};

} // namespace OrvUsb
