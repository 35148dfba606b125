#include "receiver/channels/SenderData.h"

namespace Pen {
namespace Receiver {

SenderData::SenderData(int senderLibraryVersion, int senderInterfaceVersion, bool isNetworkInterfaceEnabled)
    : m_senderLibraryVersion(senderLibraryVersion), m_senderInterfaceVersion(senderInterfaceVersion),
      m_isNetworkInterfaceEnabled(isNetworkInterfaceEnabled)
{
}

} // namespace Receiver
} // namespace Pen
