/*
 * Assembles a sender for tests in the constructor and hands out connections to it through attach.
 * The constructor works in dependency order: screens first, then settings and encoders, then the
 * video source manager that uses them, then the protocol objects on top. The screens live in a
 * singleton that construction and destruction both reset, so two hosts must not overlap in time.
 * Each attach passes the same protocol objects to a new service, which is how several connections
 * share one source manager.
 */
#include "MediaStreamSenderHost.h"

#include "X264TestEncoder.h"

#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/ExtensionMode.h"
#include "receiver/extensions/IProtocolObject.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Exception.h"
#include "utilities/Statistics/Statistics.h"

#include <atomic>

namespace MediaStreamSenderTesting {

namespace {

// Each connection's own subtree of the sender's settings.
std::atomic<int> g_connections{0};

} // namespace

MediaStreamSenderHost::MediaStreamSenderHost(Options options)
    : plugins({options.capturerPlugin}, options.maxImageUpdateRate), statistics(Utilities::Statistics::create("Sender"))
{
    auto& screen = KinetraCaptureTesting::SyntheticScreen::instance();
    screen.reset();
    std::vector<OrvDisplayInt::DisplayProperties> displays;
    int x = 0;
    for (std::size_t i = 0; i < options.screens.size(); ++i) {
        auto settings = options.screens[i];
        // The caller's x is overwritten: each screen starts where the previous one ends. Two
        // screens 128 wide get x 0 and 128, and the fake displays below report the same positions.
        settings.x = x;
        // A dirty list given by the caller is kept even when animated. The rectangle starts at 0,
        // 0 because it is relative to the screen, not to its place on the desktop.
        if (options.animated && settings.dirty.empty())
            settings.dirty = {KinetraCaptureTesting::SyntheticScreen::Rect{0, 0, settings.width, settings.height}};
        screen.configure(static_cast<std::uint32_t>(i), settings);
        OrvDisplayInt::DisplayProperties display;
        display.x = x;
        display.width = settings.width;
        display.height = settings.height;
        display.active = true;
        displays.push_back(display);
        x += settings.width;
    }
    const Cxx::EnumOptions<ExtensionMode> modes{ExtensionMode::Service};
    MediaStream::registerProperties(plugins.properties().get(), modes);
    DisplayStream::registerProperties(plugins.properties().get(), modes);
    plugins.properties()->setPropertyValue("MaxImageUpdateRate", options.maxImageUpdateRate,
                                           Utilities::IProperty::CODE);
    for (const std::string& name : options.encoders)
        registerX264TestEncoder(name);
    // The lambda copies displays, since the local vector is gone once the constructor returns.
    sources = std::make_shared<Pipeline::VideoSourceManager>(
        plugins.properties(), statistics, std::make_shared<SenderTesting::QuietLayoutMonitor>(),
        std::make_shared<VideoPipelineBuilder>(), [displays]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
            return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(displays);
        });
    objects =
        MediaStream::createProtocolObjects(static_cast<unsigned>(ExtensionMode::Service), plugins.system(), sources);
    if (objects.empty())
        throw Utilities::Exception("MediaStreamSenderHost - no source manager was made");
    // Shares ownership with the first entry of objects, so the destructor has to drop both.
    sourceManager = std::dynamic_pointer_cast<MediaStreamSourceManager>(objects.front());
}

MediaStreamSenderHost::~MediaStreamSenderHost()
{
    sourceManager.reset();
    objects.clear();
    sources.reset();
    KinetraCaptureTesting::SyntheticScreen::instance().reset();
}

MediaStreamSenderHost::Attached MediaStreamSenderHost::attach(LegacyProtocol::Testing::LegacyLoopback& loop, int role,
                                                              bool start)
{
    Attached attached;
    // The counter is process-wide and never reset, so subtree names stay distinct across hosts
    // too.
    attached.connection = std::make_unique<SenderConnection>(
        loop.senderNetwork, role,
        plugins.properties()->createSubProperties("Connection." + std::to_string(++g_connections)),
        Utilities::Statistics::create("Connection"));
    // The service gets a raw pointer to the connection, which Attached owns.
    attached.service =
        std::dynamic_pointer_cast<MediaStreamService>(MediaStream::createService(attached.connection.get(), objects));
    attached.service->initialize(loop.senderSystem);
    if (start)
        attached.service->start();
    return attached;
}

} // namespace MediaStreamSenderTesting
