#pragma once

#include "IToolbarGroup.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

class QWidget;

// A display window's toolbar as an extension sees it. Operations returning a future run on the UI
// thread and may be called from any thread.
class IUIToolbar {
public:
    virtual ~IUIToolbar() = default;
    // A new, hidden group whose widget's object name is name.
    virtual std::future<std::shared_ptr<IToolbarGroup>> createGroup(std::string name) = 0;
    // Calls fn with the toolbar widget (null once it is gone).
    virtual std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) = 0;
    virtual QWidget* widget() const = 0;
};
