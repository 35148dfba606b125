#pragma once

#include "VideoComponentsFwd.h"

#include "receiver/display/CursorShapeData.h"
#include "utilities/Geometry/Geometry.h"

#include <memory>
#include <vector>

// The capture side's view of the local cursor: fed with the capturers' cursor information, asked
// for its position and shape. One owner at a time.
class ICursor {
public:
    virtual ~ICursor() = default;
    virtual void update(const std::vector<std::shared_ptr<ICursorInfo>>& info) = 0;
    virtual bool isModified() const = 0;
    virtual bool hasMoved() const = 0;
    virtual Utilities::Geometry::PointT<int> getPosition() const = 0;
    virtual Receiver::CursorShapeData getShapeData() const = 0;
};
