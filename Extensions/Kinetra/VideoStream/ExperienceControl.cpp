#include "ExperienceControl.h"

#include "EncodePipelineProxy.h"

#include "Extensions/Kinetra/DecodePipeline/ImageRequestLimit.h"

#include "Properties/IProperties.h"
#include "Properties/TPropertyChangeTracker.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Random/CxxRandom.h"

#include <cmath>
#include <functional>
#include <utility>

namespace {

const char kQuality[] = "ImageCodec.Quality";
const char kMaxRequests[] = "MaxImageUpdateRequests";

} // namespace

class ExperienceControl::IssueReporter {
public:
    IssueReporter(IConnection* connection, std::string owner) : m_connection(connection), m_owner(std::move(owner)) {}
    void report(int recommendation, const std::string& message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connection) {
            m_connection->reportIssue(IssuerRecommendation(recommendation), m_owner, message);
        }
    }
    // Waits for a report in progress; nothing is reported afterwards.
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connection = nullptr;
    }

private:
    std::mutex m_mutex;
    IConnection* m_connection;
    std::string m_owner;
};

ExperienceControl::ExperienceControl(ConnectionHolder holder, EncodePipelineProxyPtr pipeline)
    : m_connection(holder.connection), m_reporter(std::make_shared<IssueReporter>(holder.connection, holder.uniqueId)),
      m_ownerId(std::move(holder.uniqueId)), m_pipeline(std::move(pipeline))
{
    const std::shared_ptr<Utilities::IProperties> properties = m_connection ? m_connection->properties() : nullptr;
    if (!properties) {
        return;
    }
    const auto watch = [&](const char* key, std::function<void(int)> callback) {
        if (!properties->doesPropertyExist(key)) {
            LOG_DEBUG(key << " is not a setting of this connection; its changes are not followed");
            return;
        }
        auto tracker = std::make_shared<TPropertyChangeTracker<int>>(std::move(callback), Cxx::generateUUID());
        m_trackers += properties->registerForChanges(key, tracker);
    };
    watch(kQuality, [this](int value) {
        if (isEnabled()) {
            adjustQuality(value);
        }
    });
    watch("Experience.MinImageQuality", [this](int) {
        if (isEnabled()) {
            LOG_ERROR("TODO:Experience.MinImageQuality Not Implemented");
        }
    });
    watch("Experience.MinUpdateRate", [this](int) {
        if (isEnabled()) {
            LOG_ERROR("TODO:Experience.MinUpdateRate Not Implemented");
        }
    });
    watch("Experience.Mode", [this](int) {
        if (isEnabled()) {
            LOG_ERROR("TODO: Experience.Mode Not Implemented");
        }
    });
}

// The trackers go first (the manager is the last member), so no setting callback reaches the
// object while its interface and pipeline are released.
ExperienceControl::~ExperienceControl()
{
    m_reporter->close();
}

void ExperienceControl::enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface)
{
    std::shared_ptr<ExperienceControlProxy> control = std::dynamic_pointer_cast<ExperienceControlProxy>(interface);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interface = control;
    }
    m_enabled = control != nullptr;
    if (control) {
        setup();
    }
}

void ExperienceControl::disable()
{
    m_enabled = false;
}

bool ExperienceControl::isEnabled() const
{
    return m_enabled;
}

std::string ExperienceControl::id() const
{
    return "ExperienceControl";
}

std::shared_ptr<ExperienceControlProxy> ExperienceControl::interface() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interface;
}

void ExperienceControl::setup()
{
    const std::shared_ptr<Utilities::IProperties> properties = m_connection ? m_connection->properties() : nullptr;
    if (!properties) {
        return;
    }
    int quality = 0;
    Cxx::Internal::fromString<int>()(quality, properties->getPropertyValue(kQuality));
    adjustQuality(quality);
}

// The change is queued, not awaited: it is also made while the sender's notice that offered the
// interface is being dispatched, and the answer would wait behind that notice.
void ExperienceControl::adjustQuality(int quality)
{
    const std::string prefix =
        Utilities::Log::qualifiedName(__PRETTY_FUNCTION__) + "Failed to set the quailty. Reason: ";
    const std::shared_ptr<IssueReporter> reporter = m_reporter;
    const auto onFailure = [reporter, prefix](const std::string& reason) { reporter->report(0, prefix + reason); };
    try {
        const std::shared_ptr<ExperienceControlProxy> control = interface();
        if (!control) {
            return;
        }
        control->updateQualityAsync(quality, onFailure);
    } catch (const std::exception& failure) {
        onFailure(failure.what());
    }
}

std::int16_t ExperienceControl::latencyOf(double milliseconds)
{
    // 2^63: the first value a signed 64-bit integer cannot hold.
    const double limit = 9223372036854775808.0;
    if (!(std::fabs(milliseconds) < limit)) {
        return 0;
    }
    const auto whole = static_cast<std::int64_t>(milliseconds);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu));
}

void ExperienceControl::updateExperience(std::shared_ptr<Utilities::Statistics>, float value)
{
    requestFrame(latencyOf(value));
}

void ExperienceControl::requestFullScreen()
{
    m_fullScreen = true;
}

void ExperienceControl::requestNewFrame(unsigned count)
{
    requestFrame(static_cast<std::int16_t>(static_cast<std::uint16_t>(count & 0xFFFFu)));
}

// The flag is taken and cleared in one step, so a full-picture request made meanwhile on another
// thread is either carried by this request or left for the next one, never lost.
void ExperienceControl::requestFrame(std::int16_t latency)
{
    const bool full = m_fullScreen.exchange(false);
    try {
        const std::shared_ptr<IssueReporter> reporter = m_reporter;
        m_pipeline->requestNextFrameAsync(full, latency, [reporter](const std::string& reason) {
            reporter->report(2, "ExperienceControl::requestFrame - The sender refused a frame request: " + reason);
        });
    } catch (const std::exception& failure) {
        if (full) {
            m_fullScreen = true;
        }
        report(2, Utilities::Log::qualifiedName(__PRETTY_FUNCTION__) +
                      " - A frame request could not be sent: " + failure.what());
    }
}

void ExperienceControl::startUpdates()
{
    const std::shared_ptr<Utilities::IProperties> properties = m_connection ? m_connection->properties() : nullptr;
    if (!properties) {
        return;
    }
    m_fullScreen = true;
    const unsigned count = ImageRequestLimit::fromSetting(properties->getPropertyValue(kMaxRequests));
    for (unsigned made = 0; made < count; ++made) {
        const bool full = m_fullScreen.exchange(false);
        m_pipeline->requestNextFrame(full, 0);
    }
}

void ExperienceControl::report(int recommendation, const std::string& message) const
{
    m_reporter->report(recommendation, message);
}
