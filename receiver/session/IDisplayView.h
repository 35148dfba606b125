#pragma once

#include "utilities/Displays/DisplayProperties.h"

#include <QPoint>

class QWidget;

namespace Receiver {

// The session's display view as the session drives it. UI thread.
class IDisplayView {
public:
    virtual ~IDisplayView() = default;
    // Prepares the view for a remote desktop of this size.
    virtual void setup(int width, int height) = 0;
    // The widget (owned by the view); may be null where there is no widget.
    virtual QWidget* widget() = 0;
    // Keeps the local cursor position at the end of a connection.
    virtual void setLastCursorPosition(QPoint position) = 0;
    // The layout the session is about to ask the sender for (the view keeps its smallest corner).
    // A view without display matching ignores it.
    virtual void updateMinXY(const OrvDisplayInt::Displays&) {}
    // The process's pen system was just made for this view's session: the view takes it up (its
    // widget and visible rectangle go to the pen system). A view without a pen does nothing.
    virtual void setupReceiverPenSystem() {}
};

} // namespace Receiver
