#include "ReceiverUiFactory.h"

#include "DisplayViewPickerModel.h"
#include "MacWindowSelectWidget.h"

namespace Receiver {

WindowSelectWidget* ReceiverUiFactory::createWindowSelectWidget(IUiDirector* director, std::vector<DisplayView*> views,
                                                                QWidget* parent, const char* name)
{
    return new MacWindowSelectWidget(std::make_unique<DisplayViewPickerModel>(director, std::move(views)), parent,
                                     name);
}

} // namespace Receiver
