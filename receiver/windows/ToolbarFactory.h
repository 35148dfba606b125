#pragma once

class QWidget;

namespace Receiver {

class IToolbar;

// The one place a display window gets its toolbar.
class ToolbarFactory {
public:
    // A new NullToolbar (parent is not used); the caller owns it. UI thread.
    static IToolbar* create(QWidget* parent);
};

} // namespace Receiver
