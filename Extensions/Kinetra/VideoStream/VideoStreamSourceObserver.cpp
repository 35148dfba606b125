/*
 * Keeps one source attached to at most one encode pipeline at a time. The constructor and the two
 * pipeline notices choose a configuration, and createDecodePipeline swaps the attachment through
 * detach and attach. m_configurations is the stock of known pipelines from which a replacement is
 * picked, while m_pipeline, m_attachedName and m_servantName describe the current attachment and
 * are set and cleared together. Notices pass through handle, which decides the thread they run on.
 */
#include "VideoStreamSourceObserver.h"

#include "EncodePipelineObserver.h"
#include "EncodePipelineObserverService.h"
#include "ObserverRegistry.h"
#include "TraceLog.h"
#include "VideoStreamTranslations.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace {

const char kPipelineControl[] = "PipelineControl";

} // namespace

// m_id is built from m_sourceInfo, so m_sourceInfo must stay declared before it. If the body
// throws, the destructor does not run; attach therefore cleans up after its own failure.
VideoStreamSourceObserver::VideoStreamSourceObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                                     DomainSourceUpdate update, std::shared_ptr<NoticeQueue> notices,
                                                     std::shared_ptr<H264PictureBudget> budget)
    : VideoFeatureSupport(std::move(update.source)), m_connection(std::move(holder)),
      m_compositor(std::move(compositor)), m_notices(std::move(notices)), m_budget(std::move(budget)),
      m_sourceInfo(VideoStreamTranslations::translate(update.info)),
      m_id("VideoStreamSourceObserver/" + m_sourceInfo.name)
{
    // The feature has to be installed before updateInterfaces runs, and pipelineControl is asked
    // only after both.
    installFeature<PipelineControlProxy>(
        kPipelineControl, std::make_shared<PipelineControl>(m_connection.connection, m_connection.uniqueId));
    updateInterfaces();
    const std::shared_ptr<PipelineControl> control = pipelineControl();
    ChosenConfiguration chosen;
    if (control && control->isEnabled()) {
        VIDEOSTREAM_TRACE("Using Pipeline control to setup this connection");
        // On this path the stock starts with the chosen pipeline alone; others enter it through
        // later creation notices.
        chosen = control->setup();
        m_configurations[chosen.first] = chosen.second;
    } else {
        VIDEOSTREAM_TRACE("Not able to create a new pipeline attaching to exsting one if available");
        m_configurations = proxy()->getConfigurations();
        if (!control) {
            throw Utilities::Exception("VideoStreamSourceObserver - the pipeline control feature is missing");
        }
        chosen = control->pickConfiguration(m_configurations);
    }
    createDecodePipeline(std::move(chosen));
}

VideoStreamSourceObserver::~VideoStreamSourceObserver()
{
    // An exception leaving a destructor would end the program, so both handlers only log.
    try {
        detach();
    } catch (const std::exception& failure) {
        LOG_WARN("the encode pipeline observer of " << m_sourceInfo.name
                                                    << " could not be removed: " << failure.what());
    } catch (...) {
        LOG_WARN("the encode pipeline observer of " << m_sourceInfo.name << " could not be removed");
    }
}

std::shared_ptr<PipelineControl> VideoStreamSourceObserver::pipelineControl()
{
    // The cast gives null when the feature is absent or of another type, so each caller tests the
    // result.
    return std::dynamic_pointer_cast<PipelineControl>(getFeature(kPipelineControl));
}

std::string VideoStreamSourceObserver::getId() const
{
    return m_id;
}

void VideoStreamSourceObserver::createDecodePipeline(ChosenConfiguration chosen)
{
    // The lock is recursive because the notice handlers call this method while already holding it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    VIDEOSTREAM_TRACE("Creating decode pipeline for configuration: " << chosen.first);
    // The old attachment goes first, so a failing attach does not bring it back.
    detach();
    attach(std::move(chosen));
}

void VideoStreamSourceObserver::attach(ChosenConfiguration chosen)
{
    const EncodePipelineProxyPtr pipelineProxy = chosen.second.pipeline;
    auto observer = std::make_shared<EncodePipelineObserver>(m_connection, m_compositor, chosen, nullptr, m_budget);
    // The servant name is made from the source's present name and remembered. updateSourceInfo may
    // change that name later, and the servant must still be removed under the one it was
    // registered with.
    const std::string name = observer->getId(m_sourceInfo.name);
    const Ice::Identity identity =
        ObserverRegistry::serve(m_connection, new EncodePipelineObserverService(observer), name);
    // These three are set before registerObserver is called. If that call throws, detach finds
    // m_pipeline set and removes the servant; set afterwards, detach would return early and leave
    // the servant registered.
    m_pipeline = observer;
    m_attachedName = chosen.first;
    m_servantName = name;
    try {
        pipelineProxy->registerObserver(identity);
        if (m_started) {
            observer->startUpdates();
        }
    } catch (...) {
        // Nothing of a failed attachment stays registered.
        detach();
        throw;
    }
}

void VideoStreamSourceObserver::clearPipeline()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    detach();
}

// Does nothing while detached, so it can be called repeatedly. Callers hold the lock, except the
// destructor.
void VideoStreamSourceObserver::detach()
{
    if (!m_pipeline) {
        return;
    }
    // The state is cleared before the servant is removed: if the removal throws, the observer
    // already counts as detached and a later detach does not try again.
    const std::string name = m_servantName;
    m_pipeline.reset();
    m_attachedName.clear();
    m_servantName.clear();
    ObserverRegistry::remove(m_connection, name);
}

void VideoStreamSourceObserver::handle(std::function<void(VideoStreamSourceObserver&)> notice)
{
    // The queued notice holds only a weak reference, so it does not prolong the observer's life: a
    // notice that comes up after the observer is gone is dropped. Locking it keeps the observer
    // alive while the notice runs. An observer not owned by a shared_ptr has no such reference,
    // and its notices run at once.
    const std::weak_ptr<VideoStreamSourceObserver> self = weak_from_this();
    if (!m_notices || self.expired()) {
        notice(*this);
        return;
    }
    m_notices->post([self, notice] {
        if (const auto observer = self.lock()) {
            notice(*observer);
        }
    });
}

void VideoStreamSourceObserver::onEncodePipelineCreated(const std::string& name,
                                                        DomainPipelineConfiguration configuration)
{
    // Name and configuration are captured by value, since the notice may run after this call has
    // returned.
    handle(
        [name, configuration](VideoStreamSourceObserver& observer) { observer.pipelineCreated(name, configuration); });
}

void VideoStreamSourceObserver::onEncodePipelineDestroyed(const std::string& name)
{
    handle([name](VideoStreamSourceObserver& observer) { observer.pipelineDestroyed(name); });
}

void VideoStreamSourceObserver::pipelineCreated(const std::string& name,
                                                const DomainPipelineConfiguration& configuration)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    VIDEOSTREAM_TRACE("An Encode pipeline was created with name: " << name);
    // The pipeline is recorded even when another is attached. With "A" attached, a notice for "B"
    // only adds "B" to the stock; when "A" is destroyed later, the replacement is picked from what
    // is left, here "B".
    m_configurations[name] = configuration;
    try {
        const std::shared_ptr<PipelineControl> control = pipelineControl();
        if (control) {
            control->updateView(name, configuration);
        }
        if (!m_pipeline) {
            createDecodePipeline(ChosenConfiguration(name, configuration));
        }
    } catch (const std::exception& failure) {
        LOG_ERROR(failure.what());
        report("The encode pipeline " + name + " of " + m_sourceInfo.name +
               " could not be attached: " + failure.what());
    }
}

void VideoStreamSourceObserver::pipelineDestroyed(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    VIDEOSTREAM_TRACE("An encode pipline was removed with name: " << name);
    // Erasing comes first so that the pick below cannot return the pipeline that has just gone. An
    // unknown name erases nothing.
    m_configurations.erase(name);
    try {
        const std::shared_ptr<PipelineControl> control = pipelineControl();
        if (control) {
            control->updateView(name);
        }
        if (m_configurations.empty()) {
            // Remembered before detach clears it: the loss is reported only if a pipeline was
            // attached.
            const bool wasAttached = m_pipeline != nullptr;
            detach();
            if (wasAttached) {
                LOG_WARN("the sender removed the last encode pipeline of " << m_sourceInfo.name);
                report("The sender removed the last encode pipeline of " + m_sourceInfo.name + "; its video stopped");
            }
            return;
        }
        // The attached pipeline went: follow another one rather than keep a silent attachment.
        if (m_pipeline && m_attachedName == name) {
            // Detaching before the pick means a failure on the way to a replacement leaves no
            // stale attachment. While detached, a destruction notice attaches nothing; the next
            // creation notice does.
            detach();
            if (!control) {
                throw Utilities::Exception("the pipeline control feature is missing");
            }
            createDecodePipeline(control->pickConfiguration(m_configurations));
        }
    } catch (const std::exception& failure) {
        LOG_ERROR(failure.what());
        report("The video of " + m_sourceInfo.name + " stopped: no other encode pipeline could be attached after " +
               name + " was removed: " + failure.what());
    }
}

void VideoStreamSourceObserver::updateSourceInfo(const VideoStream::SourceInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_sourceInfo = VideoStreamTranslations::translate(info);
}

SourceInfo VideoStreamSourceObserver::getInfo() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_sourceInfo;
}

void VideoStreamSourceObserver::startUpdates()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Set even while detached, so that attach starts the next pipeline itself. The pipeline
    // attached by the constructor waits for this call.
    m_started = true;
    if (m_pipeline) {
        m_pipeline->startUpdates();
    }
}

std::string VideoStreamSourceObserver::attachedPipeline() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_attachedName;
}

void VideoStreamSourceObserver::report(const std::string& message) const
{
    // Without a connection the message is dropped here; callers write their own log entry.
    if (m_connection.connection) {
        m_connection.connection->reportIssue(IssuerRecommendation(2), m_connection.uniqueId, message);
    }
}
