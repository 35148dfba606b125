#pragma once

#include "WindowSelectWidget.h"

namespace Receiver {

// The picker as this program makes it: it holds the keyboard while shown, so every key release
// reaches it, and lets it go when it is destroyed.
class MacWindowSelectWidget : public WindowSelectWidget {
    Q_OBJECT
public:
    using WindowSelectWidget::WindowSelectWidget;
    ~MacWindowSelectWidget() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace Receiver
