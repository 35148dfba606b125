#include "core/LegacyProtocol/Sender/Services/CodecService.h"

#include "core/LegacyProtocol/Translations.h"

#include <IceUtil/UUID.h>

CodecService::CodecService() : m_router("Legacy Codec Service")
{
    m_identity.name = IceUtil::generateUUID();
}

std::weak_ptr<ICodecRouter> CodecService::installRouter(std::weak_ptr<ICodecRouter> router)
{
    return m_router.install(std::move(router));
}

Ice::Identity CodecService::ident()
{
    return m_identity;
}

Ice::Identity CodecService::iceIdent()
{
    return m_identity;
}

void CodecService::setCodec(OrvCodec::ImageCodec codec, const Ice::Current&)
{
    m_router.get()->setCodec(Translations::translate(codec));
}

OrvCodec::ImageCodec CodecService::getCodec(const Ice::Current&)
{
    return Translations::translate(m_router.get()->getCodec());
}

void CodecService::setQualityFactor(Ice::Int quality, const Ice::Current&)
{
    m_router.get()->setQualityFactor(quality);
}

Ice::Int CodecService::getQualityFactor(const Ice::Current&)
{
    return m_router.get()->getQualityFactor();
}

OrvCodec::ImageCodecSeq CodecService::getSupportedCodecs(const Ice::Current&)
{
    return Translations::translate(m_router.get()->getSupportedCodecs());
}

void CodecService::setQualityBoost(bool enabled, const Ice::Current&)
{
    m_router.get()->setQualityBoost(enabled);
}
