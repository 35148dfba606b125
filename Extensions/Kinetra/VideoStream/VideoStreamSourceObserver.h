#pragma once

#include "DomainSourceUpdate.h"
#include "IVideoStreamSourceObserver.h"
#include "PipelineControl.h"
#include "VideoFeatureSupport.h"
#include "VideoStreamSourceProxy.h"

#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "NoticeQueue.h"

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "utilities/Rendering/ICompositor.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class EncodePipelineObserver;

// The receiver's end of one of the sender's sources. At construction it has the sender create
// the encode pipeline "Default" for this receiver (when the source offers "PipelineControl") or
// picks one of the source's pipelines, and attaches an encode pipeline observer to it (its
// servant registered on the connection's network and with the pipeline). Afterwards it follows
// the sender's notices of pipelines created and destroyed: while detached a new pipeline is
// attached at once, and when the attached pipeline goes another usable one is attached, or the
// loss of the source's video is reported. Once started, every later attachment is started too.
//
// Threads: notices arrive on Ice server threads and, given a notice queue, are handled on it (they
// call the sender back); construction, updateSourceInfo and startUpdates run on the thread that
// drives the controller observer. Every public operation takes the observer's one (recursive)
// lock.
class VideoStreamSourceObserver : public VideoFeatureSupport<IVideoStreamSourceObserver, VideoStreamSourceProxyPtr>,
                                  public std::enable_shared_from_this<VideoStreamSourceObserver> {
public:
    // Throws when no pipeline can be attached; what it registered is removed again then. Without
    // a queue the notices are handled on the thread they arrive on.
    VideoStreamSourceObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                              DomainSourceUpdate update, std::shared_ptr<NoticeQueue> notices = nullptr,
                              std::shared_ptr<H264PictureBudget> budget = nullptr);
    // Detaches; never throws.
    ~VideoStreamSourceObserver() override;

    // Detaches the current pipeline and attaches the chosen one. Throws when the attachment
    // fails, leaving the observer detached and no servant of it registered.
    void createDecodePipeline(ChosenConfiguration chosen);
    // Removes the attached observer's servant; nothing is sent to the sender.
    void clearPipeline();
    // "VideoStreamSourceObserver/<source name>", the name the source had at construction: the
    // servant stays registered under it when the sender renames the source.
    std::string getId() const;

    // Never throw: a pipeline that cannot be attached is logged and reported on the connection.
    void onEncodePipelineCreated(const std::string& name, DomainPipelineConfiguration configuration) override;
    void onEncodePipelineDestroyed(const std::string& name) override;

    void updateSourceInfo(const VideoStream::SourceInfo& info);
    SourceInfo getInfo() const;
    // Asks the attached pipeline for its first frames; from now on pipelines attached later are
    // started as they are attached.
    virtual void startUpdates();

    // The attached pipeline's name; empty while detached.
    std::string attachedPipeline() const;

private:
    void pipelineCreated(const std::string& name, const DomainPipelineConfiguration& configuration);
    void pipelineDestroyed(const std::string& name);
    // Runs the notice on the queue, or at once without one.
    void handle(std::function<void(VideoStreamSourceObserver&)> notice);
    void attach(ChosenConfiguration chosen);
    void detach();
    void report(const std::string& message) const;
    std::shared_ptr<PipelineControl> pipelineControl();

    ConnectionHolder m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::shared_ptr<NoticeQueue> m_notices;
    // The connection's, shared by the pipelines of all its sources.
    std::shared_ptr<H264PictureBudget> m_budget;
    mutable std::recursive_mutex m_mutex;
    SourceInfo m_sourceInfo;
    const std::string m_id;
    DomainPipelineConfigurations m_configurations;
    std::shared_ptr<EncodePipelineObserver> m_pipeline;
    std::string m_attachedName;
    std::string m_servantName;
    bool m_started = false;
};
