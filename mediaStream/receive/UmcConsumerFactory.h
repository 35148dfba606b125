#pragma once

#include "mediaStream/receive/ConsumerFactoryBase.h"

namespace MediaStream {

// The receiver's only consumer factory.
class UmcConsumerFactory : public ConsumerFactoryBase {
public:
    // The session's factory, registered; a second one for a session throws
    // Crestal::RegistryNotFoundException ("ConsumerFactoryBase::create - object already in registry.").
    static std::shared_ptr<UmcConsumerFactory> create(int sessionId);
    UmcConsumerFactory();
    ~UmcConsumerFactory() override;
};

} // namespace MediaStream
