#pragma once

#include "utilities/Geometry/Geometry.h"

#include <cstdint>

class QWidget;

// A view's widget read and changed directly. UI thread only. Sizes are in the widget's logical
// pixels times getDisplayPixelRatio(); once the widget is gone the operations answer zero and do
// nothing.
class IDirectOutputView {
public:
    virtual ~IDirectOutputView() = default;
    // The native window id; makes the native window when it does not exist yet.
    virtual std::uint64_t handle() = 0;
    virtual Utilities::Geometry::SizeT<unsigned> size() = 0;
    // The widget's geometry relative to its parent.
    virtual Utilities::Geometry::RectangleT<int> rect() = 0;
    // The bounding rectangle of the widget's visible region, in its own coordinates.
    virtual Utilities::Geometry::RectangleT<int> visibleRect() = 0;
    virtual unsigned width() = 0;
    virtual unsigned height() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Null once the widget is gone.
    virtual QWidget* widget() const = 0;
    virtual double getDisplayPixelRatio() const = 0;
};
