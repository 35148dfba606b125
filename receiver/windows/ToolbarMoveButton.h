#pragma once

#include <QPushButton>

namespace Receiver {

// The toolbar's move handle: a button that handles its own press and release and then lets both,
// and every move, pass on to the toolbar, which slides itself. UI thread.
class ToolbarMoveButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace Receiver
