#pragma once

#include <functional>
#include <future>

class QWidget;

// A widget area an extension fills: a settings page or a toolbar group's extension area. The
// extension holds it; its widget belongs to the UI thread.
class IQWidgetPage {
public:
    virtual ~IQWidgetPage() = default;
    // Calls fn on the UI thread with the page's widget (null once it is gone).
    virtual std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) = 0;
    // Null once the widget is gone; use it on the UI thread only.
    virtual QWidget* widget() const = 0;
};
