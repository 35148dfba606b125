#pragma once

#include "IVideoStreamInterfaceProxy.h"

#include <memory>
#include <string>

// The receiver's use of one optional interface a sender object offers: enabled with the offered
// interface's wrapper while the sender offers it, disabled when the sender withdraws it. enable
// and disable may run on an Ice server thread while the owner uses the feature elsewhere.
class IVideoProtocolFeature {
public:
    virtual ~IVideoProtocolFeature() = default;
    virtual void enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface) = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
    // The interface name the feature serves.
    virtual std::string id() const = 0;
};

using IVideoProtocolFeaturePtr = std::shared_ptr<IVideoProtocolFeature>;
