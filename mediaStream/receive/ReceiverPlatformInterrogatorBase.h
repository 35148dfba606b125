#pragma once

#include <IStreamControl.h>

#include <memory>

namespace MediaStream {

class ConsumerFactoryBase;

// What the receiver's platform can do with a sender's media streams: it supplies the session's
// consumer factory.
class ReceiverPlatformInterrogatorBase {
public:
    virtual std::shared_ptr<ConsumerFactoryBase>
    createConsumerFactoryWithSenderCapabilities(int sessionId, IStreamControlPrx control) = 0;
    virtual ~ReceiverPlatformInterrogatorBase() = default;

    // The interrogator of this platform (a new one on every call; the argument is not read).
    static std::shared_ptr<ReceiverPlatformInterrogatorBase> createInterrogator(unsigned long long);
};

// This platform's interrogator: every sender gets the one consumer factory, nothing is asked.
class NullReceiverInterrogator : public ReceiverPlatformInterrogatorBase {
public:
    NullReceiverInterrogator();
    std::shared_ptr<ConsumerFactoryBase>
    createConsumerFactoryWithSenderCapabilities(int sessionId, IStreamControlPrx control) override;
    ~NullReceiverInterrogator() override;
};

} // namespace MediaStream
