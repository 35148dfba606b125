#pragma once

#include "receiver/input/InputSystemToUiAdapter.h"

#include "crestal/CrestalObjectT.h"

#include <string>
#include <vector>

namespace Receiver {

class DisplayView;

// The user-interface side of every session's input system, one for the program: view operations
// go to the first active display view that has keyboard focus (none: nothing happens), setup-mode
// and toolbar requests to the UI director, gestures to the gesture notification controller. The
// UI director is looked up at each call and any failure there is dropped, so no call fails toward
// the input system. The views belong to their windows; the list is replaced by the UI director
// whenever it activates or deactivates a session.
//
// UI thread; no lock.
class InputSystemToQtAdapter : public InputSystemToUiAdapter, public Crestal::CrestalObjectT<InputSystemToQtAdapter> {
public:
    InputSystemToQtAdapter();
    ~InputSystemToQtAdapter() override;

    void setActiveDisplayViews(std::vector<DisplayView*> views);
    // The first view of the list with focus, or null.
    DisplayView* getActiveDisplayView() const;
    void toggleGameMode();

    void handleSetupModeKeyPress(unsigned short keyCode) override;
    void handleSetupModeActivation() override;
    void handleSetupModeDeactivation() override;
    void generateUpdateToggleStateEvent() override;
    void enableGameMode() override;
    void disableGameMode() override;
    void centerCursor() override;
    void handleVirtualMouseActivated(bool on) override;
    void handleShowToolbar() override;
    void handleHideToolbar() override;
    void handleVirtualMouseMove() override;
    void requestDisplayRedraw() override;
    void gestureTriggered(GestureId id) override;
    void resetGestureNotifications() override;
    void updateZoomFactor() override;
    void beginZoomSequence() override;
    void multiplyZoomAtPosition(const double& factor, const Utilities::Pixel::Point& position) override;
    void endZoomSquence() override;
    void updateRenderingOffset(const int& dx, const int& dy) override;
    Utilities::Pixel::Point translateToViewPort(const Utilities::Pixel::Point& point) override;
    float getCurrentScaleFactor() override;

    static std::string m_crestalName;

private:
    template <typename Call> void withUiDirector(Call&& call) const;
    template <typename Call> void withFocusedView(Call&& call) const;

    std::vector<DisplayView*> m_activeDisplayViews;
};

} // namespace Receiver
