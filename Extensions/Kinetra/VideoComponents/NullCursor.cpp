#include "NullCursor.h"

void NullCursor::update(const std::vector<std::shared_ptr<ICursorInfo>>&) {}

bool NullCursor::isModified() const
{
    return false;
}

bool NullCursor::hasMoved() const
{
    return false;
}

Utilities::Geometry::PointT<int> NullCursor::getPosition() const
{
    return {0, 0};
}

Receiver::CursorShapeData NullCursor::getShapeData() const
{
    Receiver::CursorShapeData shape;
    shape.hotSpot = {0, 0};
    shape.trailing = -1;
    return shape;
}
