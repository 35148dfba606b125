#pragma once

#include "CursorShapeData.h"

#include <QObject>

namespace Receiver {

// What the producers of cursor shapes and positions (the session's cursor stream, the legacy
// callbacks, the compositor) see of a display's local cursor. Both calls may come from any
// thread; they hand their value to the cursor's UI thread and return at once.
class ILocalCursor {
public:
    virtual ~ILocalCursor() = default;
    virtual void updateCursorShape(CursorShapeData shape) = 0;
    virtual void updateCursorPosition(const Utilities::Geometry::PointT<int>& position) = 0;
};

} // namespace Receiver

Q_DECLARE_INTERFACE(Receiver::ILocalCursor, "ILocalCursor")
