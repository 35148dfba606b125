/*
 * Hands a changed error or warning time-out to the director's sessions, and enables each
 * time-out's spin box together with its label. The general handler switches all three pairs at
 * once, while the other three switch one pair each. They therefore write to the same widgets, and
 * the call made last decides their state.
 */
#include "ReceiverHandlers.h"
#include "SessionSteps.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/session/IReceiverSession.h"

namespace Receiver {

void NetworkTimeoutIsMutableHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(),
                                 {"generalTimeoutSpinBox", "generalTimeoutTextLabel", "warningTimeoutSpinBox",
                                  "warningTimeoutTextLabel", "securityTimeoutSpinBox", "securityTimeoutTextLabel"},
                                 enabled);
}

void NetworkTimeoutErrorHandler::applyDomain(int value)
{
    // The number of failed sessions that comes back is not used, so a session that did not take
    // the value shows up only in the log.
    applyToEachSession(handlerName(), director().getSessions(),
                       [value](IReceiverSession& session) { session.setErrorTimeout(value); });
}

void NetworkTimeoutErrorHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"generalTimeoutSpinBox", "generalTimeoutTextLabel"}, enabled);
}

void NetworkTimeoutWarningHandler::applyDomain(int value)
{
    applyToEachSession(handlerName(), director().getSessions(),
                       [value](IReceiverSession& session) { session.setWarnTimeout(value); });
}

void NetworkTimeoutWarningHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"warningTimeoutSpinBox", "warningTimeoutTextLabel"}, enabled);
}

void NetworkTimeoutDialogHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"securityTimeoutSpinBox", "securityTimeoutTextLabel"}, enabled);
}

} // namespace Receiver
