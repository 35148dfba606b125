#pragma once

#include "DomainPipelineConfiguration.h"
#include "IVideoStreamInterfaceProxy.h"

#include <VideoStreamSourceIce.h>

// The receiver's wrapper of a source's optional "PipelineControl" interface, made from the
// offered untyped proxy (cast without a check). Calls are synchronous on the calling thread; Ice
// failures reach the caller unchanged.
class PipelineControlProxy : public IVideoStreamInterfaceProxy {
public:
    explicit PipelineControlProxy(const Ice::ObjectPrx& control);

    // "PipelineControlProxy".
    std::string getId() const override;
    // The pipeline the sender made (or already had) under the name for the wished configurations,
    // most wished first; its proxy bound to this wrapper's connection.
    virtual DomainPipelineConfiguration createEncodePipeline(const std::string& name,
                                                             const VideoStream::EncodeConfigurationSeq& configurations);
    virtual void removeEncodePipeline(const std::string& name);

    VideoStream::PipelineControlPrx proxy() const { return m_proxy; }

private:
    VideoStream::PipelineControlPrx m_proxy;
};
