#pragma once

#include "EncodedData.h"

namespace Pipeline {

// Where an encoder sends each encoded chunk, once per chunk, on the encoder's worker thread and
// under the encoder's dispatch lock. The chunk's bytes may be read only during the call.
class IFrameDispatcher {
public:
    virtual ~IFrameDispatcher() = default;
    virtual void dispatch(const EncodedData& chunk) = 0;
};

} // namespace Pipeline
