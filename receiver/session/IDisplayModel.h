#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

namespace Receiver {

// What the session reads of its display model: the remote resolution of its resolution state.
// Any thread.
class IDisplayModel {
public:
    virtual ~IDisplayModel() = default;
    virtual LegacyProtocol::DisplaySize getResolution() const = 0;
};

} // namespace Receiver
