#pragma once

#include "IPenLibraryFacade.h"

#include "crestal/CrestalObjectT.h"

#include <memory>
#include <string>

class QWidget;

namespace Receiver {

class PenSenderData;

// The receiver's pen system, one for the process and shared by every session. This platform has
// no pen library: every operation accepts its arguments, null ones included, and does nothing.
// Tablet input reaches the sender as input events through the tablet controllers instead. Any
// thread.
class ReceiverPenSystem : public Crestal::CrestalObjectT<ReceiverPenSystem>,
                          public Pen::Receiver::IPenLibraryDomain,
                          public Pen::Receiver::IPenLibraryFacade {
public:
    // The registered pen system; the first one made stays, whatever later callers pass.
    static std::shared_ptr<ReceiverPenSystem> create(QWidget* displayView, int eventRate, bool forcedRemoting,
                                                     bool disabled, double screenWidth, double screenHeight,
                                                     Utilities::Pixel::Point scroll, Utilities::Pixel::Rectangle view,
                                                     Utilities::Pixel::Rectangle handle,
                                                     std::shared_ptr<Pen::Receiver::PenNativeData> nativeData,
                                                     std::shared_ptr<PenSenderData> senderData);

    void init(int eventRate, bool forcedRemoting, bool disabled, double screenWidth, double screenHeight,
              Utilities::Pixel::Point scroll, Utilities::Pixel::Rectangle view, Utilities::Pixel::Rectangle handle,
              std::shared_ptr<Pen::Receiver::PenNativeData> nativeData, std::shared_ptr<PenSenderData> senderData);

    void sendInputEvent(std::shared_ptr<Pen::InputEvent>) override {}
    void sendDeviceEvent(std::shared_ptr<Pen::IPenEvent>) override {}
    void notifyTranslatorOfReceiverScreenChanges(double, double) override {}
    void notifyTranslatorOfScrollChanges(Utilities::Pixel::Point&) override {}
    void notifyTranslatorOfDisplayViewChanges(Utilities::Pixel::Rectangle&) override {}
    void notifyTranslatorOfDisplayViewHandleChanges(Utilities::Pixel::Rectangle&) override {}
    void sendDeviceSetupInfo() override {}
    void handleDisplayViewMinimizedEvent() override {}
    void handleDisplayViewRestoredEvent() override {}
    void handleDisplayViewFocusInEvent() override {}
    void handleDisplayViewFocusOutEvent() override {}
    void handleDisplayViewPenEnterEvent() override {}
    void handleSenderDeviceSetupEvent(const std::string&, bool) override {}
    void handleInputOutsideOfMask() override {}
    void handleDisconnected() override {}
    virtual void updateDisplayView(QWidget*) {}
    virtual void increaseConnectionCount() {}
    virtual void decreaseConnectionCount() {}

    static std::string m_crestalName;
};

} // namespace Receiver
