#pragma once

#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "core/LegacyProtocol/Sender/Services/RouterSlot.h"

#include <ISenderDisplayIntf.h>

// The sender's servant of Sender::ISenderDisplayIntf. Image-update requests and the experience,
// quality, rate and bandwidth settings go to the video router; the desktop size and the display
// layout to the properties router. Without the router a request needs it fails with
// Ice::FeatureNotSupportedException ("Legacy Display Stream", "Legacy Display Properties");
// isImagePrefetchEnabled always answers true. The two display setters turn the domain
// resolution exceptions into the Slice ones; other router exceptions reach Ice unchanged.
// Threads: Ice server threads, several at once (see RouterSlot). Held by Ice handles.
class SenderDisplayService : public ISenderDisplayService, public Sender::ISenderDisplayIntf {
public:
    SenderDisplayService();

    std::weak_ptr<ISenderDisplayVideoRouter> installRouter(std::weak_ptr<ISenderDisplayVideoRouter> router) override;
    std::weak_ptr<ISenderDisplayPropertiesRouter>
    installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter> router) override;
    Ice::Identity ident() override;

    void requestImageUpdate(bool fullUpdate, const Ice::Current& current) override;
    Sender::IDisplayPropertiesPtr getDisplayProperties(const Ice::Current& current) override;
    void setDisplayProperties(const Sender::IDisplayPropertiesPtr& resolution, const Ice::Current& current) override;
    bool isImagePrefetchEnabled(const Ice::Current& current) override;
    void setDisplays(const OrvDisplay::DisplayPropertiesSeq& displays, const Ice::Current& current) override;
    void setExperienceMode(Sender::ExperienceMode mode, const Ice::Current& current) override;
    void setMinimumImageQuality(Ice::Int quality, const Ice::Current& current) override;
    void setMinimumUpdateRate(Ice::Int rate, const Ice::Current& current) override;
    void setDesiredBandwidth(Ice::Int bandwidth, const Ice::Current& current) override;

    virtual Ice::Identity iceIdent();

private:
    RouterSlot<ISenderDisplayVideoRouter> m_videoRouter;
    RouterSlot<ISenderDisplayPropertiesRouter> m_propertiesRouter;
    Ice::Identity m_identity;
};

using SenderDisplayServicePtr = IceUtil::Handle<SenderDisplayService>;
