#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace Receiver {

class IReceiverSession;

// Gives a setting change to each of the sessions in turn. A session whose step throws is logged
// with the handler, the session's id and the error, and the sessions after it still get the
// change: one sender that fails must not leave the others (and the widget) on the old value.
// Returns how many sessions failed. UI thread.
int applyToEachSession(const QString& handler, const std::vector<IReceiverSession*>& sessions,
                       const std::function<void(IReceiverSession&)>& step);

} // namespace Receiver
