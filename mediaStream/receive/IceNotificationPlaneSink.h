#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/ObserverMap.h"

#include <INotificationPlane.h>
#include <Ice/Ice.h>

#include <atomic>
#include <memory>
#include <string>

namespace MediaStream {

class INotificationPlaneObserver {
public:
    virtual ~INotificationPlaneObserver() = default;
    virtual void onNotify(int reason, const std::string& message) = 0;
};

class IceNotificationPlane : public INotificationPlane {
public:
    IceNotificationPlane();
    ~IceNotificationPlane() override;
    void notify(Ice::Int reason, const std::string& message, const Ice::Current&) override;
    void registerObserver(const std::string& name, std::shared_ptr<INotificationPlaneObserver> observer);
    void unregisterObserver(const std::string& name);
    void unregisterAllObservers();

private:
    ObserverMap<INotificationPlaneObserver> m_observers;
};

// A session's notification plane: every notification of the sender goes to the message display
// registered as "UIDirector". The codes 0 to 3 show the receiver's own texts; for any other code
// the sender's text is shown escaped and cut, and only while no such box is open (process-wide),
// so a sender cannot flood the user. Per-session registry object "IceNotificationPlaneSink".
class IceNotificationPlaneSink : public Crestal::CrestalObjectT<IceNotificationPlaneSink>,
                                 public INotificationPlaneObserver {
public:
    static inline std::string m_crestalName = "IceNotificationPlaneSink";
    static constexpr std::size_t kMaxShownLength = 256;

    static std::shared_ptr<IceNotificationPlaneSink> create(const std::string& planeId,
                                                            const Ice::ObjectAdapterPtr& adapter, int sessionId);
    ~IceNotificationPlaneSink() override;

    virtual void prepareForDelete();
    virtual void notify(int reason, const std::string& message);
    void onNotify(int reason, const std::string& message) override;

    // The sender's text as a box shows it: printable ASCII kept, the rest as \xNN, cut.
    static std::string shownText(const std::string& message);

private:
    IceNotificationPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter);
    void init(const std::shared_ptr<IceNotificationPlaneSink>& self);

    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<IceNotificationPlane> m_servant;
    const Ice::Identity m_identity;
    const std::string m_planeId;
};

} // namespace MediaStream
