/*
 * Fakes both ends of the legacy road, so a test can play the sender and the receiver system by
 * plain calls. FakeReceiverSystem hands out one FakeSender as the display proxy and as the codec
 * proxy, and one FakeReceiverService in which the code under test installs its routers. Video
 * travels from the test through videoRouter() into that code; its requests and settings travel
 * back into FakeSender, where recorded() copies them for comparison. The failure and presence
 * switches are read at the moment of a call, so a test sets them before the step that should meet
 * them. SceneCompositor closes the chain at the output by keeping the accepted scenes.
 */
#pragma once

// The legacy receiver system as the DisplayStream pipeline manager meets it, without a network:
// a receiver service that only keeps the installed routers, and display and codec proxies that
// record every call, answer what the test sets and fail on request. Thread-safe.

#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingLocalCursor.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Exception.h"
#include "utilities/Statistics/Statistics.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace DisplayStreamTesting {

// A connection with a property set and a statistics node of its own.
class PropertyConnection : public NullConnection {
public:
    // A null set is accepted and handed back as null by properties(), which is how the tests build
    // a connection without settings.
    explicit PropertyConnection(std::shared_ptr<Utilities::IProperties> props) : m_properties(std::move(props)) {}
    std::shared_ptr<Utilities::IProperties> properties() override { return m_properties; }
    std::shared_ptr<Utilities::Statistics> stats() override { return m_stats; }

private:
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_stats = Utilities::Statistics::create("Connection");
};

// A connection's property set as the program makes it: a child of the host's under
// "Connection.1" that holds the active codec already ("0", not mutable).
inline std::shared_ptr<Utilities::IProperties> hostConnectionProperties(const Utilities::IProperties& host)
{
    const auto properties = host.createSubProperties("Connection.1");
    PropertyInfo activeCodec;
    activeCodec.name = "Legacy.Video.DisplayStream.ActiveCodec";
    activeCodec.value = "0";
    // Code that later registers or writes this key on the child meets an existing entry that is
    // marked immutable, which a set made with registerProperties alone would not show.
    activeCodec.isMutable = false;
    properties->registerProperty(activeCodec, Utilities::IProperty::DEFAULT);
    return properties;
}

// Holds the routers weakly, so whoever installs one stays its owner and the fake does not keep a
// finished pipeline reachable.
class FakeReceiverService : public IReceiverService {
public:
    std::weak_ptr<IReceiverControlRouter> installRouter(std::weak_ptr<IReceiverControlRouter> router) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap leaves the previous router in the parameter, which is then returned. The first
        // installation therefore returns an empty pointer, and a caller that keeps the result can
        // install it again later to undo its own installation.
        std::swap(router, control);
        return router;
    }
    std::weak_ptr<IReceiverFloorControlRouter> installRouter(std::weak_ptr<IReceiverFloorControlRouter> router) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(router, floor);
        return router;
    }
    std::weak_ptr<IReceiverVideoRouter> installRouter(std::weak_ptr<IReceiverVideoRouter> router) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pipeline manager's tests depend on this exchange: a second manager gets the first
        // one's router back from here and reinstalls it when it goes.
        std::swap(router, video);
        return router;
    }
    Ice::Identity ident() override { return Ice::Identity{"receiver", ""}; }

    std::shared_ptr<IReceiverVideoRouter> videoRouter()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Gives null both when no video router was installed and when the installed one has been
        // destroyed. The returned pointer keeps the router alive for as long as the caller holds
        // it.
        return video.lock();
    }

    std::weak_ptr<IReceiverControlRouter> control;
    std::weak_ptr<IReceiverFloorControlRouter> floor;
    std::weak_ptr<IReceiverVideoRouter> video;

private:
    std::mutex m_mutex;
};

// Everything the display and codec proxies were asked, in order.
struct SenderCalls {
    // Holds the full-screen flag of the requests that succeeded; a request that was made to fail
    // leaves no entry.
    std::vector<bool> imageRequests;
    // Enumerations are kept as int, so a test can compare them with plain numbers.
    std::vector<int> experienceModes;
    std::vector<int> minimumQualities;
    std::vector<int> minimumRates;
    std::vector<int> codecsSet;
    std::vector<unsigned> qualityFactors;
    std::vector<bool> qualityBoosts;
    // The setting calls by name, in arrival order.
    std::vector<std::string> settings;
};

// One object answers for both proxies, so settings made through either interface share one lock
// and one arrival order.
class FakeSender : public ISenderDisplayProxy, public ICodecProxy {
public:
    void requestImageUpdate(bool full) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failRequests > 0) {
            // The count goes down before the throw and nothing is recorded. With failRequests at 1
            // the first call throws, and the second is recorded as usual.
            --failRequests;
            throw std::runtime_error("requestImageUpdate failed");
        }
        calls.imageRequests.push_back(full);
        m_changed.notify_all();
    }
    LegacyProtocol::DisplaySize getDisplayProperties() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failSize)
            throw std::runtime_error("the display is gone");
        return size;
    }
    void setDisplayProperties(LegacyProtocol::DisplaySize) override {}
    bool isImagePrefetchEnabled() override { return true; }
    void setDisplays(std::vector<LegacyProtocol::DisplayProperties>) override {}
    void setExperienceMode(LegacyProtocol::ExperienceMode mode) override
    {
        record("setExperienceMode", [&] { calls.experienceModes.push_back(int(mode)); });
    }
    void setMinimumImageQuality(int quality) override
    {
        record("setMinimumImageQuality", [&] { calls.minimumQualities.push_back(quality); });
    }
    void setMinimumUpdateRate(int rate) override
    {
        record("setMinimumUpdateRate", [&] { calls.minimumRates.push_back(rate); });
    }
    void setDesiredBandwidth(int) override {}

    void setCodec(LegacyProtocol::ImageCodec codec) override
    {
        record("setCodec", [&] { calls.codecsSet.push_back(int(codec)); });
    }
    // The answer is fixed and does not follow setCodec; what was set is found in calls.codecsSet.
    LegacyProtocol::ImageCodec getCodec() override { return LegacyProtocol::RAW; }
    void setQualityFactor(unsigned int quality) override
    {
        record("setQualityFactor", [&] { calls.qualityFactors.push_back(quality); });
    }
    std::int32_t getQualityFactor() override { return 0; }
    std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failCodecs)
            throw std::runtime_error("getSupportedCodecs failed");
        return supported;
    }
    void setQualityBoost(bool boost) override
    {
        record("setQualityBoost", [&] { calls.qualityBoosts.push_back(boost); });
    }
    Ice::ConnectionPtr connection() override { return nullptr; }
    Ice::ObjectPrx underlyingProxy() override { return nullptr; }

    // Returns a copy taken under the lock, so a test can compare it while pipeline threads go on
    // sending requests.
    SenderCalls recorded()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return calls;
    }
    bool waitForRequests(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked before waiting, so requests that have already arrived return at
        // once, and a larger count satisfies it too. After 10 seconds without enough requests the
        // result is false.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls.imageRequests.size() >= count; });
    }

    LegacyProtocol::DisplaySize size{256, 192};
    // The order matters: when no preferred codec is offered, the first entry is the one chosen.
    std::vector<LegacyProtocol::ImageCodec> supported{LegacyProtocol::Tavix3, LegacyProtocol::Tavix2,
                                                      LegacyProtocol::RAW};
    bool failSize = false;
    bool failCodecs = false;
    int failRequests = 0;
    SenderCalls calls;

private:
    // Stores the name and the value under one lock, so the two lists agree in order. The functor
    // runs with the mutex held and must not call a method of this object that locks it again.
    template <typename F> void record(const char* name, F add)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls.settings.push_back(name);
        add();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class FakeReceiverSystem : public IReceiverSystem {
public:
    IReceiverService& receiver() override { return service; }
    ICursorMediaPlaneService& cursorMediaPlane() override
    {
        // The method returns a reference, so absence cannot be reported as null and has to be an
        // exception.
        throw Utilities::Exception("No installed cursor media plane");
    }
    void initializeRemoteProxies(std::shared_ptr<ISenderProxy>) override {}
    std::shared_ptr<ISenderProxy> senderProxy() override { return nullptr; }
    // With the switch off the proxy is missing altogether, which differs from a proxy whose calls
    // fail. The sender object itself stays reachable through the field.
    std::shared_ptr<ICodecProxy> codecProxy() override { return withCodec ? sender : nullptr; }
    std::shared_ptr<ILensProxy> lensProxy() override { return nullptr; }
    std::shared_ptr<ISenderDisplayProxy> displayProxy() override { return withDisplay ? sender : nullptr; }
    std::shared_ptr<IStreamControlProxy> streamControlProxy() override { return nullptr; }
    void createCursorMediaPlane(std::string) override {}
    void installReceiverService() override {}

    FakeReceiverService service;
    std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
    bool withDisplay = true;
    bool withCodec = true;
};

// A recording compositor that keeps the scenes, can hand out a local cursor and can refuse the
// next scene.
class SceneCompositor : public DecodeTesting::RecordingCompositor {
public:
    void configureScene(const SceneDescription& scene) override
    {
        std::lock_guard<std::mutex> lock(m_sceneMutex);
        // The check comes before the scene is stored, so the list holds accepted scenes only. The
        // flag is not cleared here: scenes are refused until the test resets it.
        if (refuseScenes)
            throw Utilities::Exception("the scene is refused");
        scenes.push_back(scene);
    }
    // Null until a test assigns a cursor, which stands for a compositor without a local cursor.
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return localCursor; }

    std::vector<SceneDescription> recordedScenes()
    {
        std::lock_guard<std::mutex> lock(m_sceneMutex);
        return scenes;
    }

    bool refuseScenes = false;
    std::vector<SceneDescription> scenes;
    std::shared_ptr<Receiver::ILocalCursor> localCursor;

private:
    std::mutex m_sceneMutex;
};

} // namespace DisplayStreamTesting
