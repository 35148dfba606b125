#include "DisplayViewPickerModel.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/view/DisplayView.h"

#include "utilities/Bitmap/Bitmap.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

DisplayViewPickerModel::DisplayViewPickerModel(IUiDirector* director, std::vector<DisplayView*> views)
    : m_director(director), m_views(std::move(views))
{
}

DisplayView* DisplayViewPickerModel::view(int index) const
{
    return index >= 0 && index < count() ? m_views[static_cast<std::size_t>(index)] : nullptr;
}

std::shared_ptr<Utilities::Bitmap> DisplayViewPickerModel::bitmap(int index) const
{
    DisplayView* display = view(index);
    if (display == nullptr) {
        return nullptr;
    }
    try {
        return display->getBitmap();
    } catch (const Utilities::Exception& e) {
        // A session that has not shown a picture yet (or no longer has one) gets an empty
        // thumbnail; its number and title still stand in the picker.
        LOG_DEBUG("DisplayViewPickerModel::bitmap - no picture of view " << index << ": " << e.what());
        return nullptr;
    }
}

QSize DisplayViewPickerModel::viewSize(int index) const
{
    DisplayView* display = view(index);
    return display != nullptr ? display->size() : QSize();
}

QString DisplayViewPickerModel::title(int index) const
{
    return m_director != nullptr ? m_director->getSenderHostName(m_director->sessionIdAt(index)) : QString();
}

bool DisplayViewPickerModel::isConnected(int index) const
{
    DisplayView* display = view(index);
    return m_director != nullptr && display != nullptr && m_director->isConnected(display);
}

bool DisplayViewPickerModel::isInActiveWindow(int index) const
{
    DisplayView* display = view(index);
    return display != nullptr && display->isActiveWindow();
}

} // namespace Receiver
