#pragma once

#include "IDirectOutputView.h"

#include <QPointer>
#include <QWidget>

// IDirectOutputView over a widget it does not own (guarded: it reads null once the widget is
// destroyed). UI thread only.
class DirectOutputView : public IDirectOutputView {
public:
    // Throws Utilities::Exception "Invalid view widget supplied" for a null widget.
    explicit DirectOutputView(QWidget* widget);

    std::uint64_t handle() override;
    Utilities::Geometry::SizeT<unsigned> size() override;
    Utilities::Geometry::RectangleT<int> rect() override;
    Utilities::Geometry::RectangleT<int> visibleRect() override;
    unsigned width() override;
    unsigned height() override;
    void show() override;
    void hide() override;
    QWidget* widget() const override;
    // 1.0: sizes are the widget's logical pixels on every screen.
    double getDisplayPixelRatio() const override;

private:
    QPointer<QWidget> m_widget;
};
