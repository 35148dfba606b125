#pragma once

#include "Extensions/Kinetra/VideoComponents/ICursor.h"

#include <memory>
#include <vector>

namespace KinetraCaptureTesting {

// The X display's own cursor as a sender's cursor source, beside the X display capturer: its
// position is the pointer's on the root window, and its shape the one the X server shows there
// (XFIXES), read again each time the server reports that the shown cursor changed. The shape is
// sent as 32-bit BGRA colour pixels without premultiplied alpha. The display is $DISPLAY; without
// it, or without XFIXES, the cursor reports nothing, as the built-in one, and says so once on
// standard error. Cursor thread only (one owner at a time).
class XFixesCursor : public ICursor {
public:
    XFixesCursor();
    ~XFixesCursor() override;
    XFixesCursor(const XFixesCursor&) = delete;
    XFixesCursor& operator=(const XFixesCursor&) = delete;

    void update(const std::vector<std::shared_ptr<ICursorInfo>>& info) override;
    bool isModified() const override { return m_modified; }
    bool hasMoved() const override { return m_moved; }
    Utilities::Geometry::PointT<int> getPosition() const override { return m_position; }
    Receiver::CursorShapeData getShapeData() const override { return m_shape; }

private:
    struct Connection;
    void readShape();

    std::unique_ptr<Connection> m_x;
    bool m_modified = false;
    bool m_moved = false;
    bool m_shapePending = true;
    Utilities::Geometry::PointT<int> m_position{0, 0};
    Receiver::CursorShapeData m_shape;
};

} // namespace KinetraCaptureTesting
