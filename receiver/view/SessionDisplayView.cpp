#include "receiver/view/SessionDisplayView.h"

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/view/DisplayView.h"

#include <functional>
#include <utility>

namespace Receiver {

SessionDisplayView::SessionDisplayView(DisplayView* view, IDisplayModel& model) : m_view(view)
{
    if (!view)
        return;
    // The render state asks for repaints from the threads that hand it pictures; the view's
    // signalUpdate turns into a queued update on the UI thread. The resolution slot posts too.
    QObject::connect(&model.getComponent<IRenderState>(), &IRenderState::signalRender, view,
                     &DisplayView::signalUpdate);
    QObject::connect(&model.getComponent<IResolutionState>(), &IResolutionState::signalResolutionModified, view,
                     &DisplayView::slotResolutionModified, Qt::DirectConnection);
    QObject::connect(&model.getComponent<IFloorControlState>(), &IFloorControlState::signalFloorOwnerChanged, view,
                     &DisplayView::slotFloorOwnerChanged);
}

void SessionDisplayView::setup(int width, int height, std::function<void()> done)
{
    if (m_view) {
        m_view->setup(width, height, std::move(done));
        return;
    }
    // Without its widget the session goes on as it does with a set-up view.
    if (done)
        done();
}

QWidget* SessionDisplayView::widget()
{
    return m_view.data();
}

void SessionDisplayView::setLastCursorPosition(QPoint position)
{
    if (m_view)
        m_view->setLastCursorPosition(position);
}

void SessionDisplayView::updateMinXY(const OrvDisplayInt::Displays& displays)
{
    if (m_view)
        m_view->updateMinXY(displays);
}

void SessionDisplayView::setupReceiverPenSystem()
{
    if (m_view)
        m_view->setupReceiverPenSystem();
}

} // namespace Receiver
