#pragma once

#include "receiver/ui/controlpanel/ControlForm.h"

namespace Receiver {

class IUiDirector;

// The receiver's control panel: the options and launcher window made concrete, inside the UI
// director's framed main window. This is the panel's frame as the director drives it: the header
// buttons that interactionEnabled switches, and the entry points the director's close handling and
// menu slots call. The launcher's connect road, the status line and the option pages' own wiring
// build on these slots; until then connect-all and disconnect-all go straight to the director and
// help and feedback only say in the log that they were asked. The director is not owned and
// outlives the panel. UI thread only.
class ZqMainUI : public ControlForm {
    Q_OBJECT
public:
    ZqMainUI(IUiDirector* director, TavixMainWindow* window, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZqMainUI() override;

    // Enables or disables the header buttons (home, help, feedback, about, options).
    void interactionEnabled(bool enabled) override;
    // Called by the director when the main window closes; nothing to release on this platform.
    void onCloseButton() {}

signals:
    // Declared for the director's wiring; nothing in this program emits it.
    void gestureMappingUpdated();

public slots:
    void slotConnectToSender();
    void slotConnectAll();
    void slotDisconnectAll();
    void slotHelp();
    void slotFeedback();

protected:
    // Keys typed on the panel outside its fields are swallowed.
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}

private:
    IUiDirector* m_director;
};

} // namespace Receiver
