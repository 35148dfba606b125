#pragma once

#include "utilities/Displays/DisplayProperties.h"

#include <QPoint>

#include <functional>

class QWidget;

namespace Receiver {

// The session's display view as the session drives it. UI thread.
class IDisplayView {
public:
    virtual ~IDisplayView() = default;
    // Prepares the view for a remote desktop of this size. done runs on the UI thread once the
    // view is set up, at once or later (a view may wait for the sender's answers); a view whose
    // set-up was given up (it went, or its session ended meanwhile) does not run it and drops it.
    virtual void setup(int width, int height, std::function<void()> done) = 0;
    // The widget (owned by the view); may be null where there is no widget.
    virtual QWidget* widget() = 0;
    // Keeps the local cursor position at the end of a connection.
    virtual void setLastCursorPosition(QPoint position) = 0;
    // The layout the session is about to ask the sender for (the view keeps its smallest corner).
    // A view without display matching ignores it.
    virtual void updateMinXY(const OrvDisplayInt::Displays&) {}
    // Binds the view to the process's pen system, which the session has just made. A view without
    // pen notifications ignores it.
    virtual void setupReceiverPenSystem() {}
};

} // namespace Receiver
