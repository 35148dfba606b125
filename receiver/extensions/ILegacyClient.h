#pragma once

#include <memory>

class IReceiverSystem;
class ISenderSystem;

// The feature of an extension object that takes part in the legacy protocol: it is given the
// connection's legacy system on the connect thread, before any remote client connects.
class ILegacyClient {
public:
    virtual ~ILegacyClient() = default;
    virtual void initialize(std::shared_ptr<IReceiverSystem> system) = 0;
    // The sending side's system; nothing on this host calls it.
    virtual void initialize(std::shared_ptr<ISenderSystem> system) = 0;
};
