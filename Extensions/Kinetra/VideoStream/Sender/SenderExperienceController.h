#pragma once

#include "ExperienceObserverProxy.h"
#include "IDomainIceInterface.h"
#include "IExperienceControl.h"

#include "Extensions/Kinetra/Pipeline/ExperienceConfiguration.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Pipeline {
class IEncodePipeline;
}

// The experience control of one encode pipeline: keeps the experience in force, pushes every
// change into the pipeline and tells the one registered receiver observer the resulting state.
// Threads: Ice server threads; one mutex keeps each change and its publication whole (the
// observer call is one-way).
class SenderExperienceController : public IExperienceControl, private IDomainIceInterface {
public:
    // The quality range every built-in codec takes.
    static constexpr int kMinimumQuality = 0;
    static constexpr int kMaximumQuality = 100;

    // Throws "SenderExperienceController needs a valid connection" and "SenderExperienceController
    // needs a valid encode pipeline pointer".
    SenderExperienceController(ConnectionHolder holder, const std::string& name,
                               std::shared_ptr<Pipeline::IEncodePipeline> pipeline,
                               std::shared_ptr<ExperienceObserverProxy> observer = {});

    void onObserverAdded(VideoStream::ExperienceObserverPrx observer) override;
    void activateAutomation(bool on) override;
    // The receiver's configuration never changes the automation flag or the evaluation interval.
    void updateExperience(const VideoStream::ExperienceConfiguration& configuration) override;
    // Clamped to the codecs' range.
    void updateQuality(int quality) override;
    // Ignored above "MaxImageUpdateRate" (15 unless set non-zero) and below 0.
    void updateDesiredRate(int rate) override;
    std::string getId() override { return m_id; }

    Pipeline::ExperienceConfiguration configuration() const;
    std::uint32_t maxImageUpdateRate() const { return m_maxImageUpdateRate; }

private:
    void publish();

    ConnectionHolder m_holder;
    std::string m_id;
    std::shared_ptr<Pipeline::IEncodePipeline> m_pipeline;
    mutable std::mutex m_mutex;
    std::shared_ptr<ExperienceObserverProxy> m_observer;
    Pipeline::ExperienceConfiguration m_configuration;
    std::uint32_t m_maxImageUpdateRate = 15;
};
