#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/Observers/ICursorStreamObserver.h"
#include "mediaStream/receive/ObserverMap.h"

#include <ICursorMediaPlane.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace MediaStream {

class ICursorMediaPlaneObserver {
public:
    virtual ~ICursorMediaPlaneObserver() = default;
    virtual void onSendData(const Cursors::ICursorShapeData& shape) = 0;
    virtual void onSendPosition(short x, short y) = 0;
};

// The servant the sender pushes cursor shapes and positions into (Ice server threads, several at
// a time); it hands them to its observers unchanged.
class IceCursorMediaPlane : public ICursorMediaPlane {
public:
    IceCursorMediaPlane();
    ~IceCursorMediaPlane() override;
    void sendData(const Cursors::ICursorShapeData& shape, const Ice::Current&) override;
    void sendPosition(Ice::Short x, Ice::Short y, const Ice::Current&) override;
    void registerObserver(const std::string& name, std::shared_ptr<ICursorMediaPlaneObserver> observer);
    void unregisterObserver(const std::string& name);
    void unregisterAllObservers();

private:
    ObserverMap<ICursorMediaPlaneObserver> m_observers;
};

// A session's cursor media plane: puts its servant on the adapter under the (checked) plane id
// and fans shapes and positions out to the session's cursor stream observers, which check the
// shape before it is used. Per-session registry object "IceCursorMediaPlaneSink".
class IceCursorMediaPlaneSink : public ICursorMediaPlaneObserver,
                                public Crestal::CrestalObjectT<IceCursorMediaPlaneSink> {
public:
    static inline std::string m_crestalName = "IceCursorMediaPlaneSink";

    // Registers the sink for the session and serves its servant; a taken key or a refused id
    // throws before anything is served.
    static std::shared_ptr<IceCursorMediaPlaneSink> create(const std::string& planeId,
                                                           const Ice::ObjectAdapterPtr& adapter, int sessionId);
    ~IceCursorMediaPlaneSink() override;

    void onSendData(const Cursors::ICursorShapeData& shape) override;
    void onSendPosition(short x, short y) override;
    virtual void prepareForDelete();
    virtual void registerObserver(const std::string& name, std::shared_ptr<ICursorStreamObserver> observer);
    virtual void unregisterObserver(const std::string& name);
    virtual void unregisterAllObservers();
    virtual void sendData(const Cursors::ICursorShapeData& shape);
    virtual void sendPosition(short x, short y);

private:
    IceCursorMediaPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter);
    void init(const std::shared_ptr<IceCursorMediaPlaneSink>& self);

    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<IceCursorMediaPlane> m_servant;
    ObserverMap<ICursorStreamObserver> m_observers;
    const Ice::Identity m_identity;
    const std::string m_planeId;
};

} // namespace MediaStream
