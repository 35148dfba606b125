#pragma once

#include "Extensions/Kinetra/DecodePipeline/testing/RecordingLocalCursor.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamService.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamSourceManager.h"
#include "Extensions/Kinetra/DisplayStream/testing/FakeLegacyReceiver.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Extensions/Kinetra/Pipeline/testing/SenderConnection.h"
#include "Extensions/Kinetra/VideoProtocol/contract/IProtocol.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/contract/ISenderProxy.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/SingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"

#include <Ice/Ice.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ExtensionObject;
class IProtocolObject;

namespace DisplayStreamSenderTesting {

using Rect = Utilities::Geometry::RectangleT<int>;

using SenderTesting::QuietLayoutMonitor;
using SenderTesting::SenderConnection;
using SenderTesting::SenderIssue;

// The sending host's system interface: the capturer plug-ins' host with a statistics tree.
class HostSystem : public ISystemInterface {
public:
    explicit HostSystem(ISystemInterface* plugins);
    std::shared_ptr<ILayoutMonitor> layoutMonitor() override { return m_plugins->layoutMonitor(); }
    std::shared_ptr<ISystemLogger> logger() override { return m_plugins->logger(); }
    std::shared_ptr<Utilities::IProperties> properties() override { return m_plugins->properties(); }
    std::shared_ptr<Utilities::Statistics> stats() override { return m_statistics; }
    std::string getApplicationPath() override { return m_plugins->getApplicationPath(); }
    std::shared_ptr<IUserInterface> userInterface() override { return m_plugins->userInterface(); }
    void initializeUIInterface(std::shared_ptr<ISettingsWindow>) override {}

private:
    ISystemInterface* m_plugins;
    std::shared_ptr<Utilities::Statistics> m_statistics;
};

// What the sender's host answers for the desktop's size (the display service's properties
// router, which the DisplayStream service leaves to the host).
class DesktopSizeRouter : public ISenderDisplayPropertiesRouter {
public:
    explicit DesktopSizeRouter(Pipeline::DisplaysFactory displays) : m_displays(std::move(displays)) {}
    LegacyProtocol::DisplaySize getDisplayProperties() override;
    void setDisplayProperties(LegacyProtocol::DisplaySize) override {}
    void setDisplays(std::vector<LegacyProtocol::DisplayProperties>) override {}

private:
    Pipeline::DisplaysFactory m_displays;
};

// What the receiver's compositor showed, copied as it hands each picture over.
struct ShownPictures {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint32_t>> pictures;
    // Waits up to 30 s until the last picture, colours only, equals the expected one.
    bool waitForLast(const std::vector<std::uint32_t>& expected);
    std::size_t count();
};

// A sending host for the DisplayStream generation as libKinetra's service mode builds it, on
// 127.0.0.1 over TLS ("ssl") or TLS on the accelerated transport ("vessassl", whose plug-in lives
// once per process: one such host per test program run; setLayout gives it other desktops): the
// synthetic capturer's displays, the video source manager over them, the generation's lasting
// source manager (createProtocolObjects) and per connection a SenderSystem with a main object, a
// desktop-size router and the generation's service (createService, initialize, start).
//
// Receivers are real: a communicator of their own, the legacy ReceiverSystem dialling the
// sender's services and libKinetra's DisplayStream client over a compositor.
class DisplayStreamSenderHost {
public:
    explicit DisplayStreamSenderHost(NetworkMode transport = NetworkMode::ssl);
    ~DisplayStreamSenderHost();
    DisplayStreamSenderHost(const DisplayStreamSenderHost&) = delete;
    DisplayStreamSenderHost& operator=(const DisplayStreamSenderHost&) = delete;

    // Rebuilds the desktop: one synthetic display per rectangle, in order, each with a static
    // picture. Connections attached before must have gone.
    void setLayout(const std::vector<Rect>& displays);
    // The desktop's picture as the receiver should show it, colours only.
    std::vector<std::uint32_t> desktopPicture() const;
    // Which pixels of the desktop's bounding box some display covers.
    std::vector<bool> desktopCoverage() const;
    Rect desktop() const;

    struct Attached {
        std::unique_ptr<SenderConnection> connection;
        std::shared_ptr<ISenderSystem> senderSystem;
        std::shared_ptr<ExtensionObject> service;
        IceUtil::Handle<LegacyProtocol::Testing::RecordingSender> main;
        std::shared_ptr<DesktopSizeRouter> sizeRouter;
        Ice::Identity mainIdentity;
        bool started = false;
    };
    // A connection of that role whose service was started; settings are set in the connection's
    // properties before the start.
    Attached attach(int role, const std::vector<std::pair<std::string, std::string>>& settings = {});
    // Stops and releases a connection's service and system.
    void detach(Attached& attached);

    struct Receiver {
        Ice::CommunicatorPtr communicator;
        std::shared_ptr<Utilities::PropertiesSystem> properties;
        std::unique_ptr<DisplayStreamTesting::PropertyConnection> connection;
        std::shared_ptr<IReceiverSystem> system;
        std::shared_ptr<ISenderProxy> senderProxy;
        std::shared_ptr<Utilities::Rendering::Testing::RecordingRenderer> renderer;
        std::shared_ptr<DecodeTesting::RecordingLocalCursor> cursor;
        std::shared_ptr<Utilities::Rendering::SingleOutputCompositor> compositor;
        std::shared_ptr<ShownPictures> shown;
        IProtocolPtr client;
        ~Receiver();
    };
    // A receiver registered with the connection (its callback object reaches the sender's system)
    // whose DisplayStream client is made, not yet connected; codecOrder is its preferred order.
    // Without the client the receiver system is left to the caller (the receiver session's road).
    std::unique_ptr<Receiver> receiver(Attached& attached, const std::string& codecOrder, bool withClient = true);

    KinetraCaptureTesting::CapturerPlugins plugins;
    HostSystem system{plugins.system()};
    std::shared_ptr<Pipeline::VideoSourceManager> manager;
    std::shared_ptr<DisplayStreamSourceManager> sourceManager;
    std::vector<std::shared_ptr<IProtocolObject>> protocolObjects;

private:
    Ice::ObjectPrx senderService(const Ice::CommunicatorPtr& receiver, const Attached& attached,
                                 const std::string& name) const;

    NetworkMode m_transport;
    LegacyProtocol::Testing::TestPki m_pki;
    LegacyProtocol::Testing::TestPki::Credential m_ca;
    Ice::CommunicatorPtr m_sender;
    Ice::ObjectAdapterPtr m_adapter;
    std::vector<Rect> m_layout;
    std::vector<Ice::CommunicatorPtr> m_receivers;
    int m_connections = 0;
};

} // namespace DisplayStreamSenderTesting
