#pragma once

#include "GestureId.h"
#include "IControllerFacade.h"
#include "SystemKeySequenceControl.h"

#include "utilities/Bitmap/PixelPoint.h"

#include <atomic>
#include <list>
#include <memory>

namespace Receiver {

class IStickyKeyFilter;
class InputRouterOperator;
class InputSystemToTransportAdapter;
class InputSystemToUiAdapter;

// The input system of one session as its controllers and the UI director see it: input goes to
// the sender through the transport adapter, requests for the user interface through the UI
// adapter, mode and connection changes to the router operator. The facade decides nothing; it
// remembers only the game and setup modes it asked of the operator itself.
//
// Input and mode calls come on the UI thread; handleConnectionOk and handleConnectionWarning on
// the session's connection-status thread, handleDisconnected on the thread that reports the
// disconnection; the facade forwards them without a lock of its own. Exceptions of the adapters
// pass through. Operator calls do nothing until setInputRouterOperator has run (the factory sees
// to it before it returns the facade) and after it was given null.
//
// The operator and the controllers hold the facade while the facade holds the operator: whoever
// ends the session calls setInputRouterOperator(nullptr), which lets the operator, its controllers
// and then the facade go.
class InputSystemFacade : public IControllerFacade, public SpecialKeySequenceControl {
public:
    InputSystemFacade(std::shared_ptr<InputSystemToTransportAdapter> transportAdapter,
                      std::shared_ptr<InputSystemToUiAdapter> uiAdapter);
    ~InputSystemFacade() override;

    void setInputRouterOperator(std::shared_ptr<InputRouterOperator> routerOperator);
    void setSessionId(int sessionId) { m_sessionId = sessionId; }
    int getSessionId() const { return m_sessionId; }
    void setStickyKeyFilter(std::shared_ptr<IStickyKeyFilter> filter);

    void handlePenEvent(std::shared_ptr<Pen::IPenEvent> event) override;
    bool handleStickyKeyEvent(InputEventPtr event) override;
    bool handleInputEvent(InputEventPtr event) override;
    void pauseStickyKeys() override;
    void resumeStickyKeys() override;
    void resetActiveGesture() override;
    void resetGestureStates() override;
    void syncMouse(int x, int y) override;
    void centerCursor() override;
    void updateToggleState() override;
    void releaseAllActiveInput() override;
    void sendCtrlAltDel();
    void generateUpdateToggleStateEvent();

    void handleSetupModeKeyPress(unsigned short keyCode);
    void handleSetupModeActivation();
    void handleSetupModeDeactivation();
    void enableSetupMode();
    void disableSetupMode();
    bool isSetupModeActive() const { return m_isSetupModeActive; }

    void enableGameMode();
    void disableGameMode();
    void toggleGameMode();
    bool isGameModeActive() const { return m_isGameModeActive; }

    void handleConnectionOk();
    void handleConnectionWarning();
    void handleDisconnected();

    void handleVirtualMouseActivation();
    void handleVirtualMouseDeactivation();
    void handleVirtualMouseMove();
    void handleShowToolbar();
    void handleHideToolbar();

    void beginZoomSequence();
    void multiplyZoomAtPosition(double factor, Utilities::Pixel::Point position);
    void endZoomSequence();
    // Each offset truncated toward zero.
    void updateCurrentOffset(double dx, double dy);
    Utilities::Pixel::Point translateCoordinateToZoomFactor(Utilities::Pixel::Point point);
    float getCurrentScaleFactor();

    void gestureTriggered(GestureId id);
    void loadGestureMappings();

    void addSpecialKeySequence(const std::string& sequence, int id) override;
    void removeSpecialKeySequence(int id) override;
    void enableFirstKeyPassthroughForSpecialSequences() override;
    void disableFirstKeyPassthroughForSpecialSequences() override;
    void enableKeyRepeatForSpecialSequences() override;
    void disableKeyRepeatForSpecialSequences() override;

    // Every event to the transport adapter in order; the AND of the answers, true when empty.
    bool dispatchInputEvent(const std::list<InputEventPtr>& events);
    bool dispatchInputEvent(InputEventPtr event);

private:
    bool handleInputEventFilter(InputEventPtr event);
    std::shared_ptr<InputRouterOperator> routerOperator() const;
    template <typename Call> void withOperator(Call&& call) const;

    std::shared_ptr<InputSystemToTransportAdapter> m_transportAdapter;
    std::shared_ptr<InputSystemToUiAdapter> m_uiAdapter;
    std::shared_ptr<InputRouterOperator> m_inputRouterOperator;
    std::shared_ptr<IStickyKeyFilter> m_stickyKeyFilter;
    int m_sessionId = -1;
    // Also cleared by handleDisconnected, which may come on another thread.
    std::atomic<bool> m_isGameModeActive{false};
    std::atomic<bool> m_isSetupModeActive{false};
};

} // namespace Receiver
