#pragma once

#include "receiver/session/IDisplayView.h"

#include <QPointer>

namespace Receiver {

class DisplayView;
class IDisplayModel;

// A display view as its receiver session drives it, and the session's part in wiring the view
// to the display model: the render state's repaint requests, the resolution state's changes and
// the floor owner's changes reach the view. The widget belongs to its window; once it is gone
// the calls do nothing. UI thread.
class SessionDisplayView : public IDisplayView {
public:
    // Connects the model's components to the view; the model must hold the render, resolution and
    // floor-control states (Utilities::Exception otherwise).
    SessionDisplayView(DisplayView* view, IDisplayModel& model);

    void setup(int width, int height, std::function<void()> done) override;
    QWidget* widget() override;
    void setLastCursorPosition(QPoint position) override;
    void updateMinXY(const OrvDisplayInt::Displays& displays) override;
    void setupReceiverPenSystem() override;

    DisplayView* view() const { return m_view.data(); }

private:
    QPointer<DisplayView> m_view;
};

} // namespace Receiver
