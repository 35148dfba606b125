#pragma once

#include "IPipelineControl.h"

#include <memory>
#include <utility>

// The servant of a source's pipeline control (not observable): forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports. Ice server threads.
class PipelineControlService : public VideoStream::PipelineControl {
public:
    explicit PipelineControlService(std::shared_ptr<IPipelineControl> object) : m_object(std::move(object)) {}
    VideoStream::PipelineConfiguration createEncodePipeline(const std::string& name,
                                                            const VideoStream::EncodeConfigurationSeq& configurations,
                                                            const Ice::Current&) override
    {
        return m_object->createEncodePipeline(name, configurations);
    }
    void removeEncodePipeline(const std::string& name, const Ice::Current&) override
    {
        m_object->removeEncodePipeline(name);
    }

private:
    std::shared_ptr<IPipelineControl> m_object;
};
