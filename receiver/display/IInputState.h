#pragma once

#include "DisplayModelComponent.h"

#include <QPoint>

#include <memory>

class QMouseEvent;
class QWheelEvent;
class QTabletEvent;

namespace Receiver {

class InputRouter;

// Qt mouse, wheel and tablet input of the view, mapped to the sender. UI thread.
class IInputState : public DisplayModelComponent<IInputState> {
    Q_OBJECT

public:
    using DisplayModelComponent<IInputState>::DisplayModelComponent;

    virtual bool inDisplayArea(int x, int y) = 0;
    virtual bool mousePressEvent(QMouseEvent* event) = 0;
    virtual bool mouseReleaseEvent(QMouseEvent* event) = 0;
    virtual bool mouseMoveEvent(QMouseEvent* event) = 0;
    virtual void mouseWheelEvent(QWheelEvent* event) = 0;
    virtual bool tabletEvent(QTabletEvent* event) = 0;
    virtual std::shared_ptr<InputRouter> getInputRouter() = 0;
    virtual bool mouseMoveMatchFound(QPoint expected, QPoint actual) = 0;
    virtual bool findMousePosition(QPoint& position) = 0;
    virtual bool needToSyncMouseMoves(QPoint& position, QPoint current) = 0;
    virtual QPoint getMouseCurrentPos() = 0;
    virtual void setMouseCurrentPos(QPoint position) = 0;
    virtual bool isMouseSyncEnabled() = 0;
    virtual void setMouseSyncEnabled(bool enabled) = 0;

signals:
    // Declared for listeners; nothing emits it.
    void signalInputDetected();
};

} // namespace Receiver
