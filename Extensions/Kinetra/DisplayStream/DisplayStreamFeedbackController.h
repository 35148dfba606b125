#pragma once

#include "Extensions/Kinetra/DecodePipeline/IFeedbackController.h"
#include "Properties/PropertyTrackerManager.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IConnection;
class ICodecProxy;
class ISenderDisplayProxy;

namespace Utilities {
class IProperties;
}

namespace DisplayStream {

// Paces the sender's image updates for one decode pipeline and hands the connection's quality and
// experience settings to the sender: at construction (quality factor, quality boost, experience
// mode, minimum image quality, minimum update rate, in that order) and again at every change.
//
// Threads: updateExperience on the sink's decode thread, requestFullScreen on any thread, the
// setting handlers on the thread that changes a setting, startImageUpdates on the owner's. Sender
// failures (Ice exceptions) pass out to the caller. The proxies are shared with the pipeline
// manager; the change registrations end with the controller, before the proxies are let go.
class DisplayStreamFeedbackController : public IFeedbackController {
public:
    // Throws Utilities::Exception for a null connection or proxy, and what the sender throws for
    // the first settings.
    DisplayStreamFeedbackController(IConnection* connection, std::shared_ptr<ISenderDisplayProxy> displayProxy,
                                    std::shared_ptr<ICodecProxy> codecProxy);
    ~DisplayStreamFeedbackController() override;
    DisplayStreamFeedbackController(const DisplayStreamFeedbackController&) = delete;
    DisplayStreamFeedbackController& operator=(const DisplayStreamFeedbackController&) = delete;

    // Keeps "MaxImageUpdateRequests" requests outstanding at the sender; the first asks for the
    // whole screen.
    void startImageUpdates();
    // Asks for count more updates (the first of this controller asks for the whole screen).
    void requestImageUpdates(std::uint32_t count);
    // One finished frame: one more request. The arguments are not used.
    void updateExperience(std::shared_ptr<Utilities::Statistics> node, float milliseconds) override;
    // The finished frames whose request went out.
    std::uint64_t framesFinished() const { return m_framesFinished.load(); }
    void requestNewFrame();
    // The next request asks for the whole screen.
    void requestFullScreen() override;

    // "AdjustImageQuality" 1, "AdjustBandwidth" 2, anything else 0 (exact, case-sensitive).
    static LegacyProtocol::ExperienceMode getExperienceValue(const std::string& text);
    std::uint32_t maxImageUpdateRequests() const { return m_maxImageUpdateRequests; }

private:
    void hookQualityProperties(const std::shared_ptr<Utilities::IProperties>& properties);
    void hookExperienceProperties(const std::shared_ptr<Utilities::IProperties>& properties);
    void createPropertyRegistration(const std::shared_ptr<Utilities::IProperties>& properties, const std::string& name,
                                    const std::function<void(std::string)>& handler);
    void requestImageUpdate();

    std::shared_ptr<ISenderDisplayProxy> m_displayProxy;
    std::shared_ptr<ICodecProxy> m_codecProxy;
    std::atomic<bool> m_fullScreenRequested{true};
    std::atomic<std::uint64_t> m_framesFinished{0};
    Utilities::PropertyTrackerManager m_propertyTrackers;
    std::uint32_t m_maxImageUpdateRequests = 1;
};

} // namespace DisplayStream
