#pragma once

namespace Receiver {

// How late the sender's last sync pulse is, against the session's warning and error time-outs.
enum class ConnectionStatus { Ok = 0, Warning = 1, Error = 2 };

} // namespace Receiver
