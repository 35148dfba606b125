/*
 * Runs a step on a list of sessions one after another, with the try block around each call and not
 * around the loop, so a failure ends only that session's turn.
 */
#include "SessionSteps.h"

#include "receiver/session/IReceiverSession.h"

#include "utilities/Log/LogStream.h"

#include <exception>

namespace Receiver {

int applyToEachSession(const QString& handler, const std::vector<IReceiverSession*>& sessions,
                       const std::function<void(IReceiverSession&)>& step)
{
    int failed = 0;
    for (IReceiverSession* session : sessions) {
        if (session == nullptr) {
            // A null entry is passed over and does not count as failed.
            continue;
        }
        try {
            step(*session);
        } catch (const std::exception& error) {
            ++failed;
            LOG_ERROR(handler.toStdString() << " - session " << session->getId() << " did not take the change: "
                                            << error.what() << "; the other sessions still get it");
        }
    }
    return failed;
}

} // namespace Receiver
