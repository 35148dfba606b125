#include "receiver/view/SessionDisplayView.h"

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/view/DisplayView.h"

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

void SessionDisplayView::setup(int width, int height)
{
    if (m_view)
        m_view->setup(width, height);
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
