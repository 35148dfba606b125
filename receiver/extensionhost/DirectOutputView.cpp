/*
 * Reads and changes a widget through a guarded pointer that is tested first, so a destroyed widget
 * yields zeros or no action. Measurements pass through scaled() with getDisplayPixelRatio(), and
 * size() is built from width() and height(), so the three agree.
 */
#include "DirectOutputView.h"

#include "utilities/Exception.h"
#include "utilities/ThreadChecker.h"

#include <QRegion>

namespace {

int scaled(int value, double ratio)
{
    // The cast drops the fraction: 5 at a ratio of 1.5 gives 7. At 1.0, the ratio this class
    // returns, values pass unchanged.
    return static_cast<int>(value * ratio);
}

Utilities::Geometry::RectangleT<int> scaledRect(const QRect& rect, double ratio)
{
    const int left = scaled(rect.x(), ratio);
    const int top = scaled(rect.y(), ratio);
    // Right and bottom are exclusive: x 10 and width 100 at ratio 1.0 give right 110, where
    // QRect::right() would give 109.
    return {left, top, left + scaled(rect.width(), ratio), top + scaled(rect.height(), ratio)};
}

} // namespace

DirectOutputView::DirectOutputView(QWidget* widget) : m_widget(widget)
{
    // Refusing null here means that a null m_widget later on can only stand for a destroyed
    // widget.
    if (widget == nullptr) {
        throw Utilities::Exception("DirectOutputView::DirectOutputView - Invalid view widget supplied");
    }
}

std::uint64_t DirectOutputView::handle()
{
    TELVANE_ASSERT_UI_THREAD();
    return m_widget ? static_cast<std::uint64_t>(m_widget->winId()) : 0;
}

Utilities::Geometry::SizeT<unsigned> DirectOutputView::size()
{
    TELVANE_ASSERT_UI_THREAD();
    return {width(), height()};
}

Utilities::Geometry::RectangleT<int> DirectOutputView::rect()
{
    TELVANE_ASSERT_UI_THREAD();
    return m_widget ? scaledRect(m_widget->geometry(), getDisplayPixelRatio()) : Utilities::Geometry::RectangleT<int>{};
}

Utilities::Geometry::RectangleT<int> DirectOutputView::visibleRect()
{
    TELVANE_ASSERT_UI_THREAD();
    return m_widget ? scaledRect(m_widget->visibleRegion().boundingRect(), getDisplayPixelRatio())
                    : Utilities::Geometry::RectangleT<int>{};
}

unsigned DirectOutputView::width()
{
    return m_widget ? static_cast<unsigned>(scaled(m_widget->width(), getDisplayPixelRatio())) : 0;
}

unsigned DirectOutputView::height()
{
    return m_widget ? static_cast<unsigned>(scaled(m_widget->height(), getDisplayPixelRatio())) : 0;
}

void DirectOutputView::show()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_widget) {
        m_widget->show();
    }
}

void DirectOutputView::hide()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_widget) {
        m_widget->hide();
    }
}

QWidget* DirectOutputView::widget() const
{
    return m_widget.data();
}

double DirectOutputView::getDisplayPixelRatio() const
{
    return 1.0;
}
