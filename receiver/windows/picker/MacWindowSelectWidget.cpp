#include "MacWindowSelectWidget.h"

namespace Receiver {

MacWindowSelectWidget::~MacWindowSelectWidget()
{
    releaseKeyboard();
}

void MacWindowSelectWidget::showEvent(QShowEvent* event)
{
    WindowSelectWidget::showEvent(event);
    grabKeyboard();
}

} // namespace Receiver
