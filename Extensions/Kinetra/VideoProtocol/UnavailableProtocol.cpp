/*
 * Answers a connect with NotSupported after logging the stored name; it opens nothing, which is
 * why disconnect has nothing to undo.
 */
#include "UnavailableProtocol.h"

#include "utilities/Log/LogStream.h"

#include <utility>

UnavailableProtocol::UnavailableProtocol(std::string id) : m_id(std::move(id)) {}

ClientConnectResult UnavailableProtocol::connect()
{
    LOG_INFO(m_id << " is not available in this build of the video extension");
    return ClientConnectResult::NotSupported;
}

void UnavailableProtocol::disconnect() {}

std::string UnavailableProtocol::id()
{
    return m_id;
}
