#pragma once

namespace Receiver {

// A controller of touch gestures. This platform has no gesture source: such controllers are only
// stored, so the interface has no operations yet.
class GestureController {
public:
    virtual ~GestureController() = default;
};

} // namespace Receiver
