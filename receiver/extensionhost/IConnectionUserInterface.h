#pragma once

#include "IOutputView.h"
#include "IUIToolbar.h"

#include <functional>
#include <future>
#include <memory>

// The user-interface services of one connection, offered to the video extension: the session's
// output view and, when the display window has a toolbar, its toolbar service. Any thread; the
// services hand their widget work to the UI thread.
class IConnectionUserInterface {
public:
    virtual ~IConnectionUserInterface() = default;
    // Empty when the display window has no toolbar.
    virtual std::shared_ptr<IUIToolbar> toolbar() = 0;
    // Empty when the session has no display view.
    virtual std::shared_ptr<IOutputView> view() = 0;
    virtual std::future<void> runOnUIThread(std::function<void()> fn) = 0;
};
