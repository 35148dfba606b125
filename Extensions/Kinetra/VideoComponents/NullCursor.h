#pragma once

#include "ICursor.h"

// The built-in cursor: never modified, never moved, at (0, 0), with an empty shape.
class NullCursor : public ICursor {
public:
    void update(const std::vector<std::shared_ptr<ICursorInfo>>& info) override;
    bool isModified() const override;
    bool hasMoved() const override;
    Utilities::Geometry::PointT<int> getPosition() const override;
    // Every member zero or empty, the trailing one -1.
    Receiver::CursorShapeData getShapeData() const override;
};
