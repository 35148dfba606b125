#include "ReceiverHandlers.h"
#include "SessionSteps.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/director/contract/IUiDirector.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

namespace Receiver {

namespace HandlerControls {

template <typename Write> void writeQuietly(const HandlerRow& row, Write write)
{
    Utilities::QProperty* property = UserProperties::getPropertyObject(row.key);
    if (property != nullptr) {
        property->blockPropertySignals(true);
    }
    write();
    if (property != nullptr) {
        property->blockPropertySignals(false);
    }
}

} // namespace HandlerControls

void IsGlobalImageUpdateEnabledHandler::applyDomain(bool value)
{
    applyToEachSession(handlerName(), director().getSessions(), [value](IReceiverSession& session) {
        if (value) {
            session.enableGlobalImageUpdate();
        } else {
            session.disableGlobalImageUpdate();
        }
    });
}

void IsMatchReceiverResolutionEnabledHandler::applyDomain(bool value)
{
    applyToEachSession(handlerName(), director().getSessions(), [value](IReceiverSession& session) {
        if (value) {
            session.enableMatchReceiverResolution();
        } else {
            session.disableMatchReceiverResolution();
        }
    });
}

void AutoHideMenuAndDockHandler::applyDomain(bool value)
{
    IDisplayViewWindow* window = director().getActiveDisplayWindow();
    if (window == nullptr) {
        return;
    }
    Utilities::autoHideMenuAndDock(window->getWindowMode() == WindowMode::borderless, value);
}

void ScalingHandler::updateProperty(bool value)
{
    HandlerControls::writeQuietly(row(), [&] { HandlerControls::write(row(), value); });
}

void ScalingHandler::applyDomain(bool value)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->slotEnableScaling(value);
    }
}

void ScalingHandler::showUi(bool value)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->updateScalingButtonState(value);
    }
}

void ScalingHandler::applyEnable(bool)
{
    // Each window reads the mutability itself.
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->updateScalingUiMutability();
    }
}

void WindowModeHandler::updateProperty(WindowMode value)
{
    HandlerControls::writeQuietly(row(), [&] { HandlerControls::write(row(), value); });
}

void WindowModeHandler::applyDomain(WindowMode value)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->slotChangeWindowMode(value);
    }
}

void WindowModeHandler::showUi(WindowMode value)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->updateWindowModeButtonsState(value);
    }
}

void WindowModeHandler::applyEnable(bool)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->updateWindowModeUiMutability();
    }
}

void SnapHandler::showUi(bool value)
{
    for (IDisplayViewWindow* window : director().getDisplayViewWindows()) {
        window->enableSnap(value);
    }
}

void AuthenticatorIdHandler::updateProperty(QString value)
{
    HandlerControls::writeQuietly(
        row(), [&] { UserProperties::set<QString>(row().key, value, Utilities::IProperty::USER_INTERACTION); });
}

void AuthenticatorIdHandler::applyDomain(QString value)
{
    applyToEachSession(handlerName(), director().getSessions(),
                       [&value](IReceiverSession& session) { session.setAuthenticatorId(value); });
}

} // namespace Receiver
