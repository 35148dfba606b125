#pragma once

class QWidget;

// The user-interface services a connection offers the video extension: the session's display
// view and, when the display window has one, its toolbar. The widgets belong to the UI thread and
// are used only there; either may be null (the toolbar when the window has none, both once the
// window has gone).
class IConnectionUserInterface {
public:
    virtual ~IConnectionUserInterface() = default;
    virtual QWidget* outputView() const = 0;
    virtual QWidget* toolbar() const = 0;
};
