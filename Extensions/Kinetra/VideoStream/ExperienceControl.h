#pragma once

#include "ExperienceControlProxy.h"
#include "IVideoProtocolFeature.h"
#include "VideoStreamProxiesFwd.h"

#include "Extensions/Kinetra/DecodePipeline/IFeedbackController.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "Properties/PropertyTrackerManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Paces one VideoStream stream and carries the receiver's image quality to its encoder. As the
// decode sink's feedback controller it asks the sender's encode pipeline for the next frame
// each time a frame has been composited (a full one when the decoder asked for it); as the
// feature of the pipeline's optional "ExperienceControl" interface it sends "ImageCodec.Quality"
// at set-up and on every change while the sender offers the interface.
//
// Threads: updateExperience and requestFullScreen on the sink's decode thread, enable, disable
// and setup on an Ice server thread or the observer's, startUpdates on the connect thread, the
// setting callbacks on the thread that changes a setting. The two flags are atomic and the held
// interface is guarded by a mutex. Frame requests after the first ones are queued without waiting
// for the sender, so the decode thread never waits a round trip; a failed one is reported on the
// connection.
class ExperienceControl : public IVideoProtocolFeature, public IFeedbackController {
public:
    // Watches the quality and experience settings of the holder's connection, when it has a
    // property system; a setting the system lacks is not watched.
    ExperienceControl(ConnectionHolder holder, EncodePipelineProxyPtr pipeline);
    ~ExperienceControl() override;

    // Enabled exactly when the interface is an ExperienceControlProxy; then setup runs.
    void enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface) override;
    // The interface stays held.
    void disable() override;
    bool isEnabled() const override;
    // "ExperienceControl".
    std::string id() const override;

    // Sends the current "ImageCodec.Quality"; nothing without a property system.
    virtual void setup();
    // Asks for the next frame, with the frame's milliseconds as the request's latency.
    void updateExperience(std::shared_ptr<Utilities::Statistics> statistics, float value) override;
    // The next frame request asks for a full picture.
    void requestFullScreen() override;
    // Asks for "MaxImageUpdateRequests" frames, the first a full one, each waiting for the
    // sender's answer; failures reach the caller. Nothing without a property system.
    virtual void startUpdates();

    // Sends one quality value; a refusal is reported on the connection, never thrown.
    void adjustQuality(int quality);
    // Asks for the next frame with count as the latency.
    void requestNewFrame(unsigned count);

    // The latency field of a frame request: the milliseconds truncated toward zero, of which the
    // low 16 bits are read as a signed number (70000 gives 4464). Not a number, or beyond the
    // 64-bit range, gives 0.
    static std::int16_t latencyOf(double milliseconds);

    // Where the answers of queued calls report their failures: they may come after the control
    // is gone, and then report nothing.
    class IssueReporter;

private:
    void requestFrame(std::int16_t latency);
    std::shared_ptr<ExperienceControlProxy> interface() const;
    void report(int recommendation, const std::string& message) const;

    IConnection* m_connection;
    std::shared_ptr<IssueReporter> m_reporter;
    std::string m_ownerId;
    EncodePipelineProxyPtr m_pipeline;
    mutable std::mutex m_mutex;
    std::shared_ptr<ExperienceControlProxy> m_interface;
    std::atomic<bool> m_fullScreen{true};
    std::atomic<bool> m_enabled{false};
    Utilities::PropertyTrackerManager m_trackers;
};
