#pragma once

#include "IQMLPage.h"
#include "IQWidgetPage.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

class QWidget;

// A named row of an extension's controls on a display window's toolbar, with an extension area
// below the row. Operations returning a future run on the UI thread and may be called from any
// thread; releasing the last reference takes the group off the toolbar and deletes its widgets.
// Operations on a widget that is already gone do nothing.
class IToolbarGroup {
public:
    virtual ~IToolbarGroup() = default;
    // Appends a button; onClick (may be empty) runs on the UI thread at each click.
    virtual std::future<void> addButton(std::string text, std::function<void()> onClick) = 0;
    virtual std::future<void> addLabel(std::string text) = 0;
    virtual std::future<void> show() = 0;
    virtual std::future<void> hide() = 0;
    virtual std::future<void> toggleVisibility() = 0;
    virtual std::future<void> setExtensionVisibility(bool visible) = 0;
    virtual std::future<void> toggleExtensionVisibility() = 0;
    // The extension area as a page the extension draws itself.
    virtual std::future<std::shared_ptr<IQWidgetPage>> makeExtension() = 0;
    // Always an empty pointer on this host.
    virtual std::future<std::shared_ptr<IQMLPage>> makeExtensionQML(std::string source) = 0;
    // Calls fn with the group widget (null once it is gone).
    virtual std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) = 0;
    // The group widget, or null once it is gone; use it on the UI thread only.
    virtual QWidget* widget() const = 0;
};
