#pragma once

#include "receiver/channels/SenderData.h"

#include "crestal/CrestalObjectT.h"

#include <memory>
#include <string>

namespace Receiver {

// What the receiver knows of the sender's pen support, one for the process. The pen channel
// wrapper of each new connection removes it from the registry, so every connection starts afresh.
// Any thread may create it (the registry locks); its values are set on the UI thread.
class PenSenderData : public Pen::Receiver::SenderData, public Crestal::CrestalObjectT<PenSenderData> {
public:
    // The registered object; when one is registered already it is returned with its old values
    // and these are dropped.
    static std::shared_ptr<PenSenderData> create(int senderLibraryVersion, int senderInterfaceVersion,
                                                 bool isNetworkInterfaceEnabled);

    static std::string m_crestalName;

private:
    using Pen::Receiver::SenderData::SenderData;
};

} // namespace Receiver
