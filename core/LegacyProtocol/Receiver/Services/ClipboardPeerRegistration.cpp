#include "core/LegacyProtocol/Receiver/Services/ClipboardPeerRegistration.h"

#include "utilities/Log/LogStream.h"

#include <Ice/Exception.h>
#include <Ice/Initialize.h>
#include <Ice/LocalException.h>

#include <string>
#include <utility>

ClipboardPeerRegistration::ClipboardPeerRegistration(Ice::ConnectionPtr sessionConnection)
    : m_fixed(sessionConnection), m_connection(std::move(sessionConnection))
{
}

void ClipboardPeerRegistration::registerClient(const Ice::Identity& client, const Ice::Current& current)
{
    if (client.name.empty()) {
        refuse(client, "the identity has no name");
    }
    if (!current.con) {
        refuse(client, "the request came over no connection");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fixed && m_connection && isClosed(m_connection)) {
        m_connection = nullptr;
    }
    if (m_connection && m_connection != current.con) {
        refuse(client, "the request came over another connection than the session's");
    }
    m_connection = current.con;
    m_peer = OrvClipboard::ClipboardProxyIceIntfPrx::uncheckedCast(current.con->createProxy(client)->ice_oneway());
    LOG_INFO("clipboard peer registered: " << Ice::identityToString(client));
}

OrvClipboard::ClipboardProxyIceIntfPrx ClipboardPeerRegistration::peer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peer;
}

void ClipboardPeerRegistration::refuse(const Ice::Identity& client, const char* reason)
{
    const std::string text =
        std::string("clipboard registerClient of '") + Ice::identityToString(client) + "' refused: " + reason;
    LOG_ERROR(text);
    throw Ice::UnknownException(__FILE__, __LINE__, text);
}

bool ClipboardPeerRegistration::isClosed(const Ice::ConnectionPtr& connection)
{
    try {
        connection->throwException();
        return false;
    } catch (const Ice::LocalException&) {
        return true;
    }
}
