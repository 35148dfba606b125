#pragma once

#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"

#include <Ice/Ice.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ExtensionObject;
class ISenderSystem;
class ISenderDisplayPropertiesRouter;
class IceNetwork;

namespace SenderTesting {
class SenderConnection;
}

namespace WholeRoad {

class KinetraServiceLibrary;
class SenderHostSystem;

// The video side of the sender host: every receiver that registers with the main object gets a
// sending connection of its own on the simulator's adapter (the transport it registered over),
// with the legacy sender system (display, stream control, codec and lens services) and the
// libKinetra services of the offered generations, initialised with that system and started; the
// receiver's callback object is its "Receiver". The main object then hands that connection's
// services to the receiver in place of the simulator's scripted ones (the device factory stays
// the simulator's). A connection that closes is taken down on a thread of the class's own.
//
// Generations offered: "DisplayStream", "MediaStream", "VideoStream". MediaStream's service
// always answers the stream control (the receiver asks it for the codecs the sender offers);
// without MediaStream it offers no H.264.
//
// Threads: attach and services on Ice dispatch threads; the destructor on the host's main thread,
// after the adapter stopped dispatching.
class VideoServiceConnections {
public:
    VideoServiceConnections(KinetraServiceLibrary& library, SenderHostSystem& system, Ice::ObjectAdapterPtr adapter,
                            std::set<std::string> generations, int desktopWidth, int desktopHeight,
                            std::function<std::string(const std::string&)> advertisedEndpoint);
    ~VideoServiceConnections();
    VideoServiceConnections(const VideoServiceConnections&) = delete;
    VideoServiceConnections& operator=(const VideoServiceConnections&) = delete;

    // SenderMain's registration hook. Failures are printed and leave the receiver without video.
    void attach(const SenderSimulator::SenderMain::Registration& registration);
    // SenderMain's service source: the services of the request's connection, none for another.
    std::map<std::string, Ice::ObjectPrx> services(const Ice::Current& current);
    // Connections attached so far (closed ones included).
    int attachedCount() const;

private:
    struct Attached;
    void detach(Attached& attached);
    void reap();
    void closed(const Ice::ConnectionPtr& connection);

    KinetraServiceLibrary& m_library;
    SenderHostSystem& m_system;
    Ice::ObjectAdapterPtr m_adapter;
    std::set<std::string> m_generations;
    std::shared_ptr<ISenderDisplayPropertiesRouter> m_sizeRouter;
    std::function<std::string(const std::string&)> m_advertisedEndpoint;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Attached>> m_attached;
    std::vector<std::unique_ptr<Attached>> m_closed;
    int m_count = 0;
    bool m_stopping = false;
    std::thread m_reaper;
};

} // namespace WholeRoad
