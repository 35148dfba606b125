#include "ReceiverPenSystem.h"

#include "PenSenderData.h"

namespace Receiver {

std::string ReceiverPenSystem::m_crestalName = "ReceiverPenSystem";

std::shared_ptr<ReceiverPenSystem>
ReceiverPenSystem::create(QWidget*, int eventRate, bool forcedRemoting, bool disabled, double screenWidth,
                          double screenHeight, Utilities::Pixel::Point scroll, Utilities::Pixel::Rectangle view,
                          Utilities::Pixel::Rectangle handle, std::shared_ptr<Pen::Receiver::PenNativeData> nativeData,
                          std::shared_ptr<PenSenderData> senderData)
{
    auto* system = new ReceiverPenSystem();
    system->init(eventRate, forcedRemoting, disabled, screenWidth, screenHeight, scroll, view, handle,
                 std::move(nativeData), std::move(senderData));
    return Crestal::CrestalObjectT<ReceiverPenSystem>::create(system);
}

void ReceiverPenSystem::init(int, bool, bool, double, double, Utilities::Pixel::Point, Utilities::Pixel::Rectangle,
                             Utilities::Pixel::Rectangle, std::shared_ptr<Pen::Receiver::PenNativeData>,
                             std::shared_ptr<PenSenderData>)
{
}

} // namespace Receiver
