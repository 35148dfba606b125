#pragma once

class QWidget;

namespace Receiver {

class DisplayView;

// The view as the widget it is, for the components of the display model that attach to it (the
// renderer's output, the local cursor, tablet tracking). The display knows its view by name only:
// this is defined with the view (receiver/view/ViewWidget.cpp), the folder above, which the
// display's library links for it. A null view gives null. UI thread.
QWidget* viewWidget(DisplayView* view);

} // namespace Receiver
