// Operations of the session whose full forms belong to the media, channel, disconnect,
// monitoring, image-request and lens parts of the session, which are not built
// yet. Each does the least that keeps the connect road and the session's state sound: flags and
// stores are kept, nothing is sent that the full form would have to undo, and what is missing
// answers "none".
#include "ReceiverSession.h"

namespace Receiver {

void ReceiverSession::slotUsbDeviceConnected(const std::string&) {}
void ReceiverSession::slotUsbDeviceDisconnected(const std::string&) {}

} // namespace Receiver
