#pragma once

#include <string>

namespace Receiver {

// How a session's video travels: the legacy image-update protocol with the system's own codecs,
// or the media-stream protocol with H.264.
enum class ConnectionType { Legacy = 0, MediaStream = 1 };

// "Legacy", "MediaStream", or "Unknown" for a value outside the two.
std::string connectionTypeToString(ConnectionType type);

} // namespace Receiver
