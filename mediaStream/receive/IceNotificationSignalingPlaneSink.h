#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/ISignalingPlane.h"

#include <INotificationSignalingPlane.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace MediaStream {

// The session's client of the sender's notification signaling plane. Per-session registry object
// "IceNotificationSignalingPlaneSink". Every command is one call bounded by the proxy's time-out.
class IceNotificationSignalingPlaneSink : public ISignalingPlane,
                                          public Crestal::CrestalObjectT<IceNotificationSignalingPlaneSink> {
public:
    static inline std::string m_crestalName = "IceNotificationSignalingPlaneSink";

    // plane: the sender's object, already with its identity and time-out; Ice failures and an
    // object of another type (NullHandleException) reach the caller with nothing registered.
    static std::shared_ptr<IceNotificationSignalingPlaneSink> create(const Ice::ObjectAdapterPtr& adapter,
                                                                     const Ice::ObjectPrx& plane, int sessionId);
    ~IceNotificationSignalingPlaneSink() override;

    void start(bool) override;
    void stop() override;
    void stop(std::chrono::milliseconds bound) override;
    void pause() override;
    void resume() override;

private:
    IceNotificationSignalingPlaneSink(const Ice::ObjectAdapterPtr& adapter, const Ice::ObjectPrx& plane);

    INotificationSignalingPlanePrx m_plane;
    Ice::ObjectAdapterPtr m_adapter;
};

} // namespace MediaStream
