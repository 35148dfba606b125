#pragma once

#include "receiver/ui/dialogs/Ui_VirtualMouseTutorial.h"

#include <QWidget>

namespace Receiver {

// The one-page explanation a display window shows over its picture when virtual mouse mode is
// switched on while "Gestures.VirtualMouse.IsTutorialEnabled" is true. Its check box ("Don't
// show this again") and its close button change that setting; OK and close are reported to the
// window. Hidden at creation; a child of its display window. UI thread only.
class VirtualMouseTutorial : public QWidget {
    Q_OBJECT
public:
    static const char* const SETTING;

    explicit VirtualMouseTutorial(QWidget* parent);
    ~VirtualMouseTutorial() override;

    const Ui_VirtualMouseTutorial& form() const { return m_ui; }

signals:
    void signalOkClicked();
    void signalCloseClicked();

public slots:
    void slotCloseClicked();
    void slotOkClicked();
    void slotEnableTutorialToggled(bool checked);

private:
    Ui_VirtualMouseTutorial m_ui;
};

} // namespace Receiver
