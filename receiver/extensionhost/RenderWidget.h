#pragma once

#include "utilities/Geometry/Geometry.h"

#include <QWidget>

// The native drawing surface of a child output view. Qt never paints it (no paint engine); the
// extension draws through its native handle. UI thread only.
class RenderWidget : public QWidget {
public:
    RenderWidget(Utilities::Geometry::RectangleT<int> rect, QWidget* parent);

    QPaintEngine* paintEngine() const override;
    Utilities::Geometry::RectangleT<int> initialRect() const { return m_rect; }

    // Schedules the widget's deletion once; later calls do nothing, so the explicit removal of a
    // child view and the view's own end can both ask for it.
    void scheduleDelete();

private:
    Utilities::Geometry::RectangleT<int> m_rect;
    bool m_deleteScheduled = false;
};
