#pragma once

#include "utilities/Rendering/IOutputView.h"

#include <QPointer>
#include <QWidget>

namespace Receiver {

// What the renderer attaches to: the session's display view, watched so that a view gone first
// reads as none. UI thread.
class DisplayOutputView : public Utilities::Rendering::IOutputView {
public:
    explicit DisplayOutputView(QWidget* view) : m_view(view) {}
    QWidget* getWidget() const override { return m_view.data(); }

private:
    QPointer<QWidget> m_view;
};

} // namespace Receiver
