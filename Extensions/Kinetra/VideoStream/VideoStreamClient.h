#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "Extensions/Kinetra/VideoProtocol/contract/IProtocol.h"

#include <memory>
#include <string>

class ICompositor;
class VideoStreamControllerObserver;

// The receiving-side client of the VideoStream generation for one connection: connect finds the
// sender's controller under "VideoStreamService", builds the controller observer over it (which
// sets up the sources and the cursor), serves it as "VideoStreamControllerObserver", registers
// it with the controller, starts the sources' updates and records that video is taken over
// ("Legacy.Video.OverrideInstalled"). The registered servant holds the observer tree; the client
// only watches it, to close it at disconnect. A connect that fails leaves nothing registered.
//
// Threads: the connection's connect thread (blocking calls to the sender).
class VideoStreamClient : public IProtocol {
public:
    VideoStreamClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor);

    // Connected, or NotSupported (logged at ERROR) when the sender does not speak the protocol
    // or a step fails. Throws Utilities::Exception without a network or connection properties.
    ClientConnectResult connect() override;
    // Closes the observer tree (it waits for a notice being handled) and removes the controller
    // observer's servant; nothing of the tree uses the connection afterwards. Never throws.
    void disconnect() override;
    // "VideoStreamClient".
    std::string id() override;

private:
    ConnectionHolder m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::weak_ptr<VideoStreamControllerObserver> m_observer;
};
