#include "receiver/input/ViewNativeEvents.h"

#include "DisplayView.h"

namespace Receiver {

QWidget* viewWindow(DisplayView& view)
{
    return view.window();
}

bool viewProcessNativeEvent(DisplayView& view, void* nativeEvent)
{
    return view.processNativeEvent(nativeEvent);
}

} // namespace Receiver
