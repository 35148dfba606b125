#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/ISignalingPlane.h"

#include <ICursorSignalingPlane.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace MediaStream {

// The session's client of the sender's cursor signaling plane. Per-session registry object
// "IceCursorSignalingPlaneSink". Every command is one call bounded by the proxy's time-out.
class IceCursorSignalingPlaneSink : public ISignalingPlane,
                                    public Crestal::CrestalObjectT<IceCursorSignalingPlaneSink> {
public:
    static inline std::string m_crestalName = "IceCursorSignalingPlaneSink";

    // plane: the sender's object, already with its identity and time-out; Ice failures and an
    // object of another type (NullHandleException) reach the caller with nothing registered.
    static std::shared_ptr<IceCursorSignalingPlaneSink> create(const Ice::ObjectAdapterPtr& adapter,
                                                               const Ice::ObjectPrx& plane, int sessionId);
    ~IceCursorSignalingPlaneSink() override;

    void start(bool) override;
    void stop() override;
    void stop(std::chrono::milliseconds bound) override;
    void pause() override;
    void resume() override;

private:
    IceCursorSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane);

    ICursorSignalingPlanePrx m_plane;
    Ice::ObjectAdapterPtr m_adapter;
};

} // namespace MediaStream
