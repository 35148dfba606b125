#pragma once

#include "IWindowPickerModel.h"

#include <vector>

namespace Receiver {

class IUiDirector;

// The picker's model over the director's display views: pictures and sizes from the views, titles
// and connection states from the director.
class DisplayViewPickerModel : public IWindowPickerModel {
public:
    DisplayViewPickerModel(IUiDirector* director, std::vector<DisplayView*> views);

    int count() const override { return static_cast<int>(m_views.size()); }
    DisplayView* view(int index) const override;
    std::shared_ptr<Utilities::Bitmap> bitmap(int index) const override;
    QSize viewSize(int index) const override;
    QString title(int index) const override;
    bool isConnected(int index) const override;
    bool isInActiveWindow(int index) const override;

private:
    IUiDirector* m_director;
    std::vector<DisplayView*> m_views;
};

} // namespace Receiver
