/*
 * Turns the UI-thread calls of a DirectOutputView into futures by giving execute() a lambda for
 * each. The plain operations capture the shared m_direct, while those that manage child areas
 * capture this because they work on m_children. That map is touched only in work given to
 * execute() or posted by a child's destructor, so it has no lock. An area is removed either by
 * name through destroyChildView() or by releasing its view, which calls back into the parent's
 * retireChild().
 */
#include "OutputView.h"

#include "RenderWidget.h"
#include "UiThreadLoop.h"

#include "utilities/Exception.h"
#include "utilities/ThreadChecker.h"

#include <QRect>

OutputView::OutputView(QWidget* widget) : m_direct(std::make_shared<DirectOutputView>(widget)), m_name("None") {}

OutputView::OutputView(std::string name, OutputView* parent, QWidget* widget)
    : m_direct(std::make_shared<DirectOutputView>(widget)), m_name(std::move(name)), m_parent(parent),
      m_renderWidget(dynamic_cast<RenderWidget*>(widget))
{
}

OutputView::~OutputView()
{
    // A view made by the one-argument constructor has neither parent nor render widget, so it
    // leaves its widget alone.
    if (m_parent.isNull() && m_renderWidget.isNull()) {
        return;
    }
    // The removal runs on the UI thread, where the parent and the area are checked before use:
    // either may already be gone by then.
    UiThreadLoop::post([parent = m_parent, name = m_name, area = m_renderWidget] {
        // The lambda works on copies because this view may be destroyed before the posted work
        // runs.
        if (parent) {
            parent->retireChild(name, area.data());
        }
        if (area) {
            area->scheduleDelete();
        }
    });
}

QWidget* OutputView::widget() const
{
    return m_direct->widget();
}

std::shared_ptr<IDirectOutputView> OutputView::directAccess() const
{
    return m_direct;
}

std::future<void> OutputView::runOnUiThread(std::function<void(QWidget*)> fn)
{
    return execute<void>(0, [direct = m_direct, fn = std::move(fn)] {
        // The event behind execute() stores what the work throws, so an empty fn is reported
        // through the future.
        if (!fn) {
            throw std::bad_function_call();
        }
        fn(direct->widget());
    });
}

std::future<std::uint64_t> OutputView::handle()
{
    return execute<std::uint64_t>(0, [direct = m_direct] { return direct->handle(); });
}

std::future<Utilities::Geometry::SizeT<unsigned>> OutputView::size()
{
    return execute<Utilities::Geometry::SizeT<unsigned>>(0, [direct = m_direct] { return direct->size(); });
}

std::future<Utilities::Geometry::RectangleT<int>> OutputView::rect()
{
    return execute<Utilities::Geometry::RectangleT<int>>(0, [direct = m_direct] { return direct->rect(); });
}

std::future<Utilities::Geometry::RectangleT<int>> OutputView::visibleRect()
{
    return execute<Utilities::Geometry::RectangleT<int>>(0, [direct = m_direct] { return direct->visibleRect(); });
}

std::future<unsigned> OutputView::width()
{
    return execute<unsigned>(0, [direct = m_direct] { return direct->width(); });
}

std::future<unsigned> OutputView::height()
{
    return execute<unsigned>(0, [direct = m_direct] { return direct->height(); });
}

std::future<void> OutputView::show()
{
    return execute<void>(0, [direct = m_direct] { direct->show(); });
}

std::future<void> OutputView::hide()
{
    return execute<void>(0, [direct = m_direct] { direct->hide(); });
}

std::future<std::shared_ptr<IOutputView>> OutputView::createChildView(std::string name,
                                                                      Utilities::Geometry::RectangleT<int> rect)
{
    // Work posted from another thread is addressed to this object, and Qt discards pending events
    // with their receiver; the future then reports "Event destroyed before completion".
    return execute<std::shared_ptr<IOutputView>>(0, [this, name = std::move(name), rect] {
        QWidget* view = m_direct->widget();
        if (view == nullptr) {
            throw Utilities::Exception("OutputView::createChildView - Invalid view widget supplied");
        }
        auto* area = new RenderWidget(rect, view);
        // QRect's second point is inclusive while rect's right and bottom are exclusive, hence the
        // -1: {10, 20, 110, 70} ends at (109, 69) and measures 100 by 50.
        area->setGeometry(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
        area->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A repeated name replaces only the map entry; the earlier area is not deleted here and
        // goes when its own view is released.
        m_children[name] = area;
        return std::shared_ptr<IOutputView>(std::make_shared<OutputView>(name, this, area));
    });
}

std::future<void> OutputView::destroyChildView(std::string name)
{
    return execute<void>(0, [this, name = std::move(name)] {
        auto found = m_children.find(name);
        if (found == m_children.end()) {
            return;
        }
        // The area may have been destroyed already, leaving a null pointer in the map; the entry
        // is erased either way.
        if (found->second) {
            found->second->scheduleDelete();
        }
        m_children.erase(found);
    });
}

void OutputView::retireChild(const std::string& name, const RenderWidget* widget)
{
    TELVANE_ASSERT_UI_THREAD();
    auto found = m_children.find(name);
    // The name alone is not enough: if "a" was created twice, releasing the first view must not
    // erase the entry that now points to the second area.
    if (found != m_children.end() && found->second.data() == widget) {
        m_children.erase(found);
    }
}
