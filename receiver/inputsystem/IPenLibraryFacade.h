#pragma once

#include "IPenLibraryDomain.h"

#include "utilities/Bitmap/PixelPoint.h"
#include "utilities/Bitmap/PixelRectangle.h"

#include <string>

class QWidget;

namespace Pen {
namespace Receiver {

// What the display views and sessions tell the pen system about the view they show.
class IPenLibraryFacade {
public:
    virtual ~IPenLibraryFacade() = default;

    virtual void notifyTranslatorOfReceiverScreenChanges(double width, double height) = 0;
    virtual void notifyTranslatorOfScrollChanges(Utilities::Pixel::Point& scroll) = 0;
    virtual void notifyTranslatorOfDisplayViewChanges(Utilities::Pixel::Rectangle& view) = 0;
    virtual void notifyTranslatorOfDisplayViewHandleChanges(Utilities::Pixel::Rectangle& handle) = 0;
    virtual void sendDeviceSetupInfo() = 0;
    virtual void handleDisplayViewMinimizedEvent() = 0;
    virtual void handleDisplayViewRestoredEvent() = 0;
    virtual void handleDisplayViewFocusInEvent() = 0;
    virtual void handleDisplayViewFocusOutEvent() = 0;
    virtual void handleDisplayViewPenEnterEvent() = 0;
    virtual void handleSenderDeviceSetupEvent(const std::string& setup, bool enabled) = 0;
    virtual void handleInputOutsideOfMask() = 0;
    virtual void handleDisconnected() = 0;
    virtual void sendInputEvent(std::shared_ptr<Pen::InputEvent> event) = 0;
    virtual void sendDeviceEvent(std::shared_ptr<Pen::IPenEvent> event) = 0;
};

// The pen library's data of the local tablet; this platform has none.
class PenNativeData;

} // namespace Receiver
} // namespace Pen
