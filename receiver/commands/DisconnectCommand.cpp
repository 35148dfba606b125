#include "DisconnectCommand.h"

#include "crestal/RegistryNotFoundException.h"
#include "receiver/session/IMediaControl.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/session/RegistryMediaControl.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

// The user interface makes its commands without a media control: the disconnect then takes the
// media-stream path's own, as registered when the command runs (it exists once a session's
// consumer factory has made it).
std::shared_ptr<IMediaControl> registeredMediaControl()
{
    if (!RegistryMediaControl::isRegistered()) {
        throw Crestal::RegistryNotFoundException("no media control registered");
    }
    return std::make_shared<RegistryMediaControl>();
}

} // namespace

DisconnectCommand::DisconnectCommand(IReceiverSession& session, std::shared_ptr<IMediaControl> mediaControl)
    : m_session(session), m_mediaControl(std::move(mediaControl))
{
    LOG_DEBUG("DisconnectCommand::ctor");
}

DisconnectCommand::~DisconnectCommand()
{
    LOG_DEBUG("DisconnectCommand::dtor");
}

void DisconnectCommand::dispatch()
{
    if (m_session.isMediaStreamConnection()) {
        try {
            dispatchMediaStreamDisconnect();
        } catch (const Crestal::RegistryNotFoundException&) {
            // Logged where it was found; the session is disconnected all the same, so the user's
            // request never leaves a connection open.
        }
    }
    dispatchSessionDisconnect();
}

void DisconnectCommand::dispatchMediaStreamDisconnect()
{
    try {
        const std::shared_ptr<IMediaControl> media = m_mediaControl ? m_mediaControl : registeredMediaControl();
        const ConnectionStatus status = m_session.getConnectionStatus();
        LOG_DEBUG("DisconnectCommand::dispatchMediaStreamDisconnect - connection status:" << static_cast<int>(status));
        const std::string reasonText = Utilities::EmbeddedUtilities::disconnectReasonToString(m_reason);
        if (m_reason == EmbeddedDisconnectReason::ClosedBySender || status != ConnectionStatus::Ok ||
            m_reason == EmbeddedDisconnectReason::ConnectionTimeout) {
            LOG_DEBUG("DisconnectCommand::dispatchMediaStreamDisconnect - destroying receiver's media stream without "
                      "communicating to the sender. Reason="
                      << reasonText);
            media->destroyAllStreamsWithoutCommunication(m_session.getId());
        } else {
            LOG_DEBUG("DisconnectCommand::dispatchMediaStreamDisconnect - destroying receiver's media stream asking "
                      "the sender side to do the same. Reason="
                      << reasonText);
            media->destroyAllStreams(m_session.getId());
        }
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("DisconnectCommand::dispatchMediaStreamDisconnect - " << e.what());
        throw;
    }
}

void DisconnectCommand::dispatchSessionDisconnect()
{
    if (m_session.isConnected()) {
        LOG_DEBUG("DisconnectCommand::dispatchSessionDisconnect - isConnected");
        m_session.disconnect(m_reason);
    } else {
        LOG_DEBUG("DisconnectCommand::dispatchSessionDisconnect - is disconnected. nothing to be done.");
    }
}

} // namespace Receiver
