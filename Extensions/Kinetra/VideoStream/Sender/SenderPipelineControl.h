#pragma once

#include "IDomainIceInterface.h"
#include "IPipelineControl.h"
#include "VideoManagerData.h"

#include "Extensions/Kinetra/Pipeline/ExperienceConfiguration.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <string>

struct SenderSourceLink;

// The receiver's way to have the sender build or remove an encode pipeline on one source (primary
// connection only). Names and options are checked before they become identities or settings.
// Threads: Ice server threads; installing a pipeline calls back into every connection's source
// object on this thread.
class SenderPipelineControl : public IPipelineControl, public IDomainIceInterface {
public:
    // Throws "SenderPipelineControl needs a valid connection", "... a valid source manager" and
    // "... a valid source".
    SenderPipelineControl(ConnectionHolder holder, std::shared_ptr<SenderSourceLink> source, VideoManagerData data);

    // The first candidate that builds, in the receiver's order; an empty configuration when none
    // does. A name or list that fails the checks fails the call.
    VideoStream::PipelineConfiguration
    createEncodePipeline(const std::string& name, const VideoStream::EncodeConfigurationSeq& candidates) override;
    void removeEncodePipeline(const std::string& name) override;
    std::string getId() override { return m_id; }

    static Pipeline::ExperienceConfiguration defaultExperience();

private:
    ConnectionHolder m_holder;
    std::shared_ptr<SenderSourceLink> m_source;
    VideoManagerData m_data;
    std::string m_id;
};
