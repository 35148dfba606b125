/*
 * Runs the protocol selection for one connection. The host's compositor and legacy system are
 * stored first, connect hands both to the factory, and the resulting protocols are tried one after
 * another until one connects. That one is kept in m_active, the only link between connect and the
 * later disconnect or destructor. A stopped connect ends the selection before the factory is asked
 * or before the next protocol is tried.
 */
#include "VideoRemoteClient.h"

#include "receiver/connection/contract/IConnection.h"
#include "receiver/extensions/ExtensionMode.h"
#include "receiver/extensions/Features.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/TransportProtocolMismatchException.h"

namespace {

// The recommendation that comes with a generation's failure to connect: none, the client goes on
// with the next generation itself.
constexpr IssuerRecommendation kNoRecommendation = IssuerRecommendation(0);

} // namespace

VideoRemoteClient::VideoRemoteClient(IConnection* connection, std::unique_ptr<ProtocolFactory> factory)
    : ExtensionObject(connection), m_factory(std::move(factory))
{
}

VideoRemoteClient::~VideoRemoteClient()
{
    // Destructors are noexcept by default, so an exception from the protocol's disconnect would
    // end the process if it got out of here.
    try {
        disconnect();
    } catch (const std::exception& e) {
        LOG_WARN("the active protocol failed to disconnect: " << e.what());
    }
}

std::string VideoRemoteClient::getId() const
{
    return "VideoRemoteClient";
}

unsigned VideoRemoteClient::features()
{
    return Features::RemoteClient | Features::Video | Features::LegacyProtocol;
}

unsigned VideoRemoteClient::mode()
{
    return static_cast<unsigned>(ExtensionMode::Client);
}

ClientConnectResult VideoRemoteClient::connect()
{
    // A second connect must not leave the first protocol's streams running at the sender.
    disconnect();
    if (connection()->isConnectStopped()) {
        LOG_INFO("the connect was stopped; no video protocol is tried");
        return ClientConnectResult::ConnectFailed;
    }
    // The factory refuses a null compositor or legacy system, so a connect before setCompositor
    // and initialize ends in its exception.
    const std::vector<IProtocolPtr> protocols =
        m_factory->create(ConnectionHolder{connection(), uniqueId()}, m_compositor, m_legacySystem);
    if (protocols.empty()) {
        throw Utilities::TransportProtocolMismatchException("No valid video protocol to connect with");
    }
    // For example, if the first protocol returns NotSupported and the second Connected, the first
    // is reported as an issue, the second becomes m_active and a third is not tried.
    for (const IProtocolPtr& protocol : protocols) {
        // Asked again before each attempt, since the stop can arrive while an earlier protocol is
        // still connecting.
        if (connection()->isConnectStopped()) {
            LOG_INFO("the connect was stopped; protocol [" << protocol->id() << "] is not tried");
            return ClientConnectResult::ConnectFailed;
        }
        const ClientConnectResult result = protocol->connect();
        if (result == ClientConnectResult::Connected) {
            m_active = protocol;
            LOG_INFO(" Using internal protocol: " << protocol->id());
            return result;
        }
        connection()->reportIssue(kNoRecommendation, uniqueId(),
                                  "Failed to connect protocol [" + protocol->id() +
                                      "] result = " + Cxx::getParser<ClientConnectResult>().toString(result));
    }
    return ClientConnectResult::ConnectFailed;
}

// Does nothing without an active protocol, so connect and the destructor can call it
// unconditionally.
void VideoRemoteClient::disconnect()
{
    // Dropped before the call, so a protocol whose disconnect fails is not disconnected twice.
    if (IProtocolPtr active = std::move(m_active)) {
        active->disconnect();
    }
}

unsigned VideoRemoteClient::getMode()
{
    return TakesCompositor;
}

std::shared_ptr<ICompositor> VideoRemoteClient::getCompositor()
{
    return m_compositor;
}

void VideoRemoteClient::setCompositor(std::shared_ptr<ICompositor> compositor)
{
    if (!compositor) {
        throw Utilities::Exception("VideoRemoteClient::setCompositor - Invalid compositor supplied");
    }
    m_compositor = std::move(compositor);
}

void VideoRemoteClient::initialize(std::shared_ptr<IReceiverSystem> system)
{
    if (!system) {
        throw Utilities::Exception("VideoRemoteClient::initialize - Invalid legacy system supplied");
    }
    m_legacySystem = std::move(system);
}

void VideoRemoteClient::initialize(std::shared_ptr<ISenderSystem>)
{
    throw Utilities::Exception("VideoRemoteClient::initialize - Invalid intiialize called on object");
}
