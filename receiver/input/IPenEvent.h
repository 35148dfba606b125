#pragma once

namespace Pen {

// One event of the pen library. This platform has no pen library: pen events are only carried
// and handed on, never read, so the interface has no operations beyond its destructor.
class IPenEvent {
public:
    virtual ~IPenEvent() = default;
};

} // namespace Pen
