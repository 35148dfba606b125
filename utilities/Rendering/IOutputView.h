#pragma once

class QWidget;

namespace Utilities {
namespace Rendering {

// The view a renderer attaches to: a widget of the UI thread.
class IOutputView {
public:
    virtual ~IOutputView() = default;
    virtual QWidget* getWidget() const = 0;
};

} // namespace Rendering
} // namespace Utilities
