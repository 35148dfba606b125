#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/ISignalingPlane.h"

#include <IVideoSignalingPlane.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace MediaStream {

// The session's client of the sender's video signaling plane: the stream's commands (two-way,
// bounded by the proxy's time-out) and its encoder settings (one-way). Per-session registry
// object "IceVideoSignalingPlaneSink".
class IceVideoSignalingPlaneSink : public ISignalingPlane, public Crestal::CrestalObjectT<IceVideoSignalingPlaneSink> {
public:
    static inline std::string m_crestalName = "IceVideoSignalingPlaneSink";

    static std::shared_ptr<IceVideoSignalingPlaneSink> create(const Ice::ObjectAdapterPtr& adapter,
                                                              const Ice::ObjectPrx& plane, int sessionId);
    ~IceVideoSignalingPlaneSink() override;

    // withGraph: the session's receive graph starts before the sender does; without a graph the
    // registry's refusal is logged and raised, and the sender is not asked. stop() stops the graph
    // when there is one: this platform builds none (no decoder), and tear-down must still reach
    // the sender.
    void start(bool withGraph) override;
    void stop() override;
    void stop(std::chrono::milliseconds bound) override;
    void pause() override;
    void resume() override;

    void setQuality(int quality);
    void setFramerate(float rate);
    void setCaptureRate(float rate);
    void forceIntraFrame();
    // The sender's text; empty from a sender without the operation.
    std::string getStreamProperties();

private:
    IceVideoSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane);

    // The stop of the sender's plane through `plane` (m_plane, or a bounded copy), then the graph's.
    void stopPlane(const IVideoSignalingPlanePrx& plane);

    IVideoSignalingPlanePrx m_plane;
    Ice::ObjectAdapterPtr m_adapter;
};

} // namespace MediaStream
