/*
 * Passes quality and experience settings to the sender and asks it for images. On construction
 * each setting is sent once and then followed through a change registration. startImageUpdates
 * sends the opening batch of requests, and each finished frame reported to updateExperience adds
 * one more, which keeps the flow going. A wish for a full screen is only noted in an atomic flag
 * and travels with the next image request.
 */
#include "DisplayStreamFeedbackController.h"

#include "Extensions/Kinetra/DecodePipeline/ImageRequestLimit.h"
#include "Properties/IProperties.h"
#include "Properties/TPropertyChangeTracker.h"
#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Random/CxxRandom.h"

namespace DisplayStream {

namespace {

// The value starts at 0, so text from which the converter stores nothing gives 0.
unsigned asUnsigned(const std::string& text)
{
    unsigned value = 0;
    Cxx::Internal::fromString<unsigned>()(value, text);
    return value;
}

bool asBoolean(const std::string& text)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, text);
    return value;
}

// The sender takes signed numbers; a setting beyond their range is sent as the largest one.
int asSenderNumber(const std::string& text)
{
    const unsigned value = asUnsigned(text);
    // The comparison is made while the value is still unsigned: 3,000,000,000 becomes
    // 2,147,483,647, where a plain cast would turn it negative, and 40 stays 40.
    return value > unsigned(INT32_MAX) ? INT32_MAX : int(value);
}

} // namespace

DisplayStreamFeedbackController::DisplayStreamFeedbackController(IConnection* connection,
                                                                 std::shared_ptr<ISenderDisplayProxy> displayProxy,
                                                                 std::shared_ptr<ICodecProxy> codecProxy)
    : m_displayProxy(std::move(displayProxy)), m_codecProxy(std::move(codecProxy))
{
    const std::string method = "DisplayStreamFeedbackController::DisplayStreamFeedbackController - ";
    if (connection == nullptr)
        throw Utilities::Exception(method + "Invalid connection supplied");
    if (!m_displayProxy)
        throw Utilities::Exception(method + "Invalid sender display proxy supplied");
    if (!m_codecProxy)
        throw Utilities::Exception(method + "Invalid sender codec proxy supplied");
    // A connection without properties is accepted: no setting is hooked and the request limit
    // keeps its initial value.
    const std::shared_ptr<Utilities::IProperties> properties = connection->properties();
    if (!properties)
        return;
    // Hooking calls the proxies at once with the current settings, so both must have been checked
    // and stored by now.
    hookQualityProperties(properties);
    hookExperienceProperties(properties);
    // The first controller sends this many requests; a later one only what its predecessor lost.
    m_maxImageUpdateRequests = ImageRequestLimit::fromSetting(properties->getPropertyValue("MaxImageUpdateRequests"));
}

DisplayStreamFeedbackController::~DisplayStreamFeedbackController() = default;

// The handlers capture this, so their registrations, kept in m_propertyTrackers, must not outlive
// the controller.
void DisplayStreamFeedbackController::hookQualityProperties(const std::shared_ptr<Utilities::IProperties>& properties)
{
    createPropertyRegistration(properties, "ImageCodec.Quality",
                               [this](std::string value) { m_codecProxy->setQualityFactor(asUnsigned(value)); });
    createPropertyRegistration(properties, "ImageCodec.IsBoostEnabled",
                               [this](std::string value) { m_codecProxy->setQualityBoost(asBoolean(value)); });
}

void DisplayStreamFeedbackController::hookExperienceProperties(
    const std::shared_ptr<Utilities::IProperties>& properties)
{
    createPropertyRegistration(properties, "Experience.Mode", [this](std::string value) {
        m_displayProxy->setExperienceMode(getExperienceValue(value));
    });
    createPropertyRegistration(properties, "Experience.MinImageQuality", [this](std::string value) {
        m_displayProxy->setMinimumImageQuality(asSenderNumber(value));
    });
    createPropertyRegistration(properties, "Experience.MinUpdateRate", [this](std::string value) {
        m_displayProxy->setMinimumUpdateRate(asSenderNumber(value));
    });
}

void DisplayStreamFeedbackController::createPropertyRegistration(
    const std::shared_ptr<Utilities::IProperties>& properties, const std::string& name,
    const std::function<void(std::string)>& handler)
{
    auto tracker = std::make_shared<TPropertyChangeTracker<std::string>>(handler, Cxx::generateUUID());
    // Registering comes before reading the current value. A change between the two steps may be
    // delivered twice, but in the opposite order it could be missed.
    m_propertyTrackers += properties->registerForChanges(name, tracker);
    handler(properties->getPropertyValue(name));
}

LegacyProtocol::ExperienceMode DisplayStreamFeedbackController::getExperienceValue(const std::string& text)
{
    if (text == "AdjustImageQuality")
        return LegacyProtocol::AdjustImageQuality;
    if (text == "AdjustBandwidth")
        return LegacyProtocol::AdjustBandwidth;
    // Any other text, including an empty one or one in different case, selects fixed quality.
    return LegacyProtocol::FixedImageQuality;
}

void DisplayStreamFeedbackController::startImageUpdates()
{
    requestImageUpdates(m_maxImageUpdateRequests);
}

// Sends count separate requests; zero sends none. A pending full-screen wish goes out with the
// first, and the rest are plain unless a new wish arrives meanwhile.
void DisplayStreamFeedbackController::requestImageUpdates(std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        requestImageUpdate();
}

void DisplayStreamFeedbackController::updateExperience(std::shared_ptr<Utilities::Statistics>, float)
{
    // The request comes first, so a frame whose request throws is not counted as finished.
    requestImageUpdate();
    m_framesFinished.fetch_add(1);
}

void DisplayStreamFeedbackController::requestNewFrame()
{
    requestImageUpdate();
}

// Sends nothing itself. Several calls before the next image request collapse into one full-screen
// request.
void DisplayStreamFeedbackController::requestFullScreen()
{
    m_fullScreenRequested.exchange(true);
}

void DisplayStreamFeedbackController::requestImageUpdate()
{
    // The flag is taken before the call, so a full-screen request arriving meanwhile waits for
    // the next request instead of being cleared unsent; a call that fails gives it back.
    const bool fullScreen = m_fullScreenRequested.exchange(false);
    try {
        m_displayProxy->requestImageUpdate(fullScreen);
    } catch (...) {
        // Restored only if this call had taken it. Storing fullScreen unconditionally could write
        // false over a wish raised by another thread during the failed call.
        if (fullScreen)
            m_fullScreenRequested.store(true);
        // Passed on so that the caller learns that no request went out.
        throw;
    }
}

} // namespace DisplayStream
