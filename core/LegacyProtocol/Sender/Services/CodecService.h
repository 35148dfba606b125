#pragma once

#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "core/LegacyProtocol/Sender/Services/RouterSlot.h"

#include <ICodecIntf.h>

// The sender's servant of OrvCodec::ICodecIntf: each request goes to the codec router's operation
// of the same name; without a router Ice::FeatureNotSupportedException "Legacy Codec Service".
// A codec number the wire cannot carry (from the router) fails the request with
// LegacyProtocol::RangeException. Ice server threads, several at once. Held by Ice handles.
class CodecService : public ICodecService, public OrvCodec::ICodecIntf {
public:
    CodecService();

    std::weak_ptr<ICodecRouter> installRouter(std::weak_ptr<ICodecRouter> router) override;
    Ice::Identity ident() override;

    void setCodec(OrvCodec::ImageCodec codec, const Ice::Current& current) override;
    OrvCodec::ImageCodec getCodec(const Ice::Current& current) override;
    void setQualityFactor(Ice::Int quality, const Ice::Current& current) override;
    Ice::Int getQualityFactor(const Ice::Current& current) override;
    OrvCodec::ImageCodecSeq getSupportedCodecs(const Ice::Current& current) override;
    void setQualityBoost(bool enabled, const Ice::Current& current) override;

    virtual Ice::Identity iceIdent();

private:
    RouterSlot<ICodecRouter> m_router;
    Ice::Identity m_identity;
};

using CodecServicePtr = IceUtil::Handle<CodecService>;
