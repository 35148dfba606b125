#include "PenSenderData.h"

namespace Receiver {

std::string PenSenderData::m_crestalName = "PenSenderData";

std::shared_ptr<PenSenderData> PenSenderData::create(int senderLibraryVersion, int senderInterfaceVersion,
                                                     bool isNetworkInterfaceEnabled)
{
    return Crestal::CrestalObjectT<PenSenderData>::create(
        new PenSenderData(senderLibraryVersion, senderInterfaceVersion, isNetworkInterfaceEnabled));
}

} // namespace Receiver
