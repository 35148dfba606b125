#pragma once

class QWidget;

namespace Receiver {

class DisplayView;

// The display view as the keyboard interceptor acts on it. The input layer knows the view by name
// only: these are defined with the view (receiver/view/ViewNativeEvents.cpp), the folder above,
// which the input library links for it. UI thread.

// The window the view is shown in.
QWidget* viewWindow(DisplayView& view);
// Offers the view one native event; true when its router consumed it.
bool viewProcessNativeEvent(DisplayView& view, void* nativeEvent);

} // namespace Receiver
