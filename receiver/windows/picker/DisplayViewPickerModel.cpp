#include "DisplayViewPickerModel.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/view/DisplayView.h"

#include "utilities/Bitmap/Bitmap.h"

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
    return display != nullptr ? display->getBitmap() : nullptr;
}

QSize DisplayViewPickerModel::viewSize(int index) const
{
    DisplayView* display = view(index);
    return display != nullptr ? display->size() : QSize();
}

QString DisplayViewPickerModel::title(int index) const
{
    return m_director != nullptr ? m_director->getSenderHostName(index) : QString();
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
