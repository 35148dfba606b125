/*
 * Forwards each notice's text to the receiver's connection as an issue.
 */
#include "NotificationServant.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

namespace KinetraMediaStream {

NotificationServant::NotificationServant(ConnectionHolder holder) : m_holder(std::move(holder))
{
    // Checks the member because the parameter has been moved from; notify relies on this check.
    if (!m_holder.connection)
        throw Utilities::Exception("Invalid connection supplied");
}

void NotificationServant::notify(Ice::Int, const std::string& message, const Ice::Current&)
{
    m_holder.connection->reportIssue(IssuerRecommendation(2), m_holder.uniqueId, message);
}

} // namespace KinetraMediaStream
