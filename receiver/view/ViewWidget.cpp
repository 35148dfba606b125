#include "receiver/display/ViewWidget.h"

#include "DisplayView.h"

namespace Receiver {

QWidget* viewWidget(DisplayView* view)
{
    return view;
}

} // namespace Receiver
