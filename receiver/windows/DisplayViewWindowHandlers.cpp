/*
 * Moves ten settings between the property store and one display window. In updateDomain a changed
 * setting reaches the window, or its view for the two highlight settings; in updateProperty a
 * value is written under the handler's own key. Nothing is cached here apart from that key, so the
 * window and the store hold the state.
 */
#include "DisplayViewWindowHandlers.h"

#include "HighlightColor.h"

#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

// T picks the stored type, so int and bool settings keep theirs; the write is marked as the user's
// doing.
template <typename T> void store(const std::string& key, const T& value)
{
    UserProperties::set<T>(key, value, Utilities::IProperty::USER_INTERACTION);
}

DisplayView* viewOf(IDisplayViewWindow& window)
{
    return window.getDisplayView();
}

} // namespace

std::string displayWindowKey(const IDisplayViewWindow& window, const char* keyTemplate)
{
    std::string key(keyTemplate);
    const DisplayView* view = window.getDisplayView();
    const std::string::size_type hash = key.find(".#.");
    if (hash != std::string::npos) {
        // Only the "#" is replaced, not its dots: for session 3, "Session.#.Toolbar.IsPinned"
        // matches at 7, and position 8 becomes "3". Without a view the id is 0.
        key.replace(hash + 1, 1, std::to_string(view != nullptr ? view->getSessionId() : 0));
    }
    return key;
}

void HighlightColorHandler::updateDomain(QString value)
{
    const HighlightColor colour = HighlightColor::parse(value);
    // The view is fetched anew on each change and may be null; the colour is then dropped, not
    // kept for a later view.
    if (DisplayView* view = viewOf(window())) {
        view->setHighlightColor(colour.opacity, colour.red, colour.green, colour.blue);
    }
}

void HighlightColorHandler::updateProperty(QString value)
{
    try {
        store<std::string>(getPropertyName(), value.toStdString());
    } catch (const std::exception&) {
        // A refused write leaves the colour as it was; the property system has said why.
    }
}

void IsHighlightColorEnabledHandler::updateDomain(bool value)
{
    if (DisplayView* view = viewOf(window())) {
        view->setHighlightColorEnable(value);
    }
}

void IsHighlightColorEnabledHandler::updateProperty(bool value)
{
    store(getPropertyName(), value);
}

void IsRemoteDisplayWindowVisibleHandler::updateDomain(bool)
{
    window().show();
}

void IsRemoteDisplayWindowVisibleHandler::updateProperty(bool value)
{
    store(getPropertyName(), value);
}

void ScrollXHandler::updateDomain(int value)
{
    window().setScrollX(value);
}

void ScrollXHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

void ScrollYHandler::updateDomain(int value)
{
    window().setScrollY(value);
}

void ScrollYHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

// The value is ignored because a position needs both coordinates: X and Y make the same call, and
// the window finds the pair itself.
void RemoteDisplayWindowXHandler::updateDomain(int)
{
    window().moveWindowToPreferredPosition();
}

void RemoteDisplayWindowXHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

void RemoteDisplayWindowYHandler::updateDomain(int)
{
    window().moveWindowToPreferredPosition();
}

void RemoteDisplayWindowYHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

// Width and height share one call in the same way, so changing both settings resizes twice.
void RemoteDisplayWindowWidthHandler::updateDomain(int)
{
    window().resizeWindowToPreferredSize();
}

void RemoteDisplayWindowWidthHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

void RemoteDisplayWindowHeightHandler::updateDomain(int)
{
    window().resizeWindowToPreferredSize();
}

void RemoteDisplayWindowHeightHandler::updateProperty(int value)
{
    store(getPropertyName(), value);
}

void IsToolbarPinnedHandler::updateDomain(bool)
{
    window().setToolbarPreferredPinState();
}

void IsToolbarPinnedHandler::updateProperty(bool value)
{
    store(getPropertyName(), value);
}

} // namespace Receiver
