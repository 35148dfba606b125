/*
 * Maps a connection type to text; the final return catches values cast from other integers.
 */
#include "ConnectionType.h"

namespace Receiver {

std::string connectionTypeToString(ConnectionType type)
{
    switch (type) {
    case ConnectionType::Legacy:
        return "Legacy";
    case ConnectionType::MediaStream:
        return "MediaStream";
    }
    return "Unknown";
}

} // namespace Receiver
