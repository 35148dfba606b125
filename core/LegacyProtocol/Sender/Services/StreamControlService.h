#pragma once

#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "core/LegacyProtocol/Sender/Services/RouterSlot.h"

#include <IStreamControl.h>

// The sender's servant of MediaStream::IStreamControl: stream creation, destruction and the
// capabilities go to the stream-control router; without one Ice::FeatureNotSupportedException
// "Media Stream Service". enableGridPipeline succeeds and getSenderStatus answers "Unknown"
// without a router. Ice server threads, several at once. Held by Ice handles.
class StreamControlService : public IStreamControlService, public MediaStream::IStreamControl {
public:
    StreamControlService();

    std::weak_ptr<IStreamControlRouter> installRouter(std::weak_ptr<IStreamControlRouter> router) override;
    Ice::Identity ident() override;

    void enableGridPipeline(const Ice::Current& current) override;
    std::string createVideoStream(Ice::Int encodingPreference, const Ice::Current& current) override;
    void destroyVideoStream(const std::string& planeId, const Ice::Current& current) override;
    std::string getCapabilities(const Ice::Current& current) override;
    std::string createCursorStream(const Ice::Current& current) override;
    void destroyCursorStream(const std::string& planeId, const Ice::Current& current) override;
    std::string createNotificationStream(const Ice::Current& current) override;
    void destroyNotificationStream(const std::string& planeId, const Ice::Current& current) override;
    std::string getSenderStatus(const Ice::Current& current) override;

    virtual Ice::Identity iceIdent();

private:
    RouterSlot<IStreamControlRouter> m_router;
    Ice::Identity m_identity;
};

using StreamControlServicePtr = IceUtil::Handle<StreamControlService>;
