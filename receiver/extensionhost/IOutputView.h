#pragma once

#include "IDirectOutputView.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

// A view an extension draws into: a session's display view or a named child area inside it. Every
// operation returning a future runs on the UI thread (at once when called there) and may be called
// from any thread; calls from one thread run in the order they were made. A failure of the work
// reaches the caller through the future. widget() and directAccess() answer at once and what they
// return may only be used on the UI thread.
class IOutputView {
public:
    virtual ~IOutputView() = default;
    virtual QWidget* widget() const = 0;
    virtual std::shared_ptr<IDirectOutputView> directAccess() const = 0;
    // Calls fn with the view's widget (null once it is gone).
    virtual std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) = 0;
    virtual std::future<std::uint64_t> handle() = 0;
    virtual std::future<Utilities::Geometry::SizeT<unsigned>> size() = 0;
    virtual std::future<Utilities::Geometry::RectangleT<int>> rect() = 0;
    virtual std::future<Utilities::Geometry::RectangleT<int>> visibleRect() = 0;
    virtual std::future<unsigned> width() = 0;
    virtual std::future<unsigned> height() = 0;
    virtual std::future<void> show() = 0;
    virtual std::future<void> hide() = 0;
    // A native child area at rect (right and bottom exclusive) that lets mouse input through to
    // this view. The caller owns the returned view; releasing it removes the area.
    virtual std::future<std::shared_ptr<IOutputView>> createChildView(std::string name,
                                                                      Utilities::Geometry::RectangleT<int> rect) = 0;
    // Removes the named child area; an unknown name changes nothing.
    virtual std::future<void> destroyChildView(std::string name) = 0;
};
