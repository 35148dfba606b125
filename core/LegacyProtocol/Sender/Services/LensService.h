#pragma once

#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "core/LegacyProtocol/Sender/Services/RouterSlot.h"

#include <IIceSenderLens.h>

// The sender's servant of Sender::IIceSenderLens: both queries go to the lens router (each lens
// viewport becomes one rectangle, in order); without a router Ice::FeatureNotSupportedException
// "Legacy Lens Service". Ice server threads, several at once. Held by Ice handles.
class LensService : public ILensService, public Sender::IIceSenderLens {
public:
    LensService();

    std::weak_ptr<ILensRouter> installRouter(std::weak_ptr<ILensRouter> router) override;
    Ice::Identity ident() override;

    bool isLensEnabled(const Ice::Current& current) override;
    Sender::IIceLensRectSeq getLensViewport(const Ice::Current& current) override;

    virtual Ice::Identity iceIdent();

private:
    RouterSlot<ILensRouter> m_router;
    Ice::Identity m_identity;
};

using LensServicePtr = IceUtil::Handle<LensService>;
