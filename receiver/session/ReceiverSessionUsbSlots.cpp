// The session's two USB device slots. The USB channel carries nothing, so a device that comes or
// goes asks nothing of the session.
#include "ReceiverSession.h"

namespace Receiver {

void ReceiverSession::slotUsbDeviceConnected(const std::string&) {}
void ReceiverSession::slotUsbDeviceDisconnected(const std::string&) {}

} // namespace Receiver
