/*
 * Answers the receiver's two lens queries by fetching the installed router for each request and
 * calling it, under an Ice identity generated once at construction.
 */
#include "core/LegacyProtocol/Sender/Services/LensService.h"

#include "core/LegacyProtocol/Translations.h"

#include <IceUtil/UUID.h>

LensService::LensService() : m_router("Legacy Lens Service")
{
    m_identity.name = IceUtil::generateUUID();
}

std::weak_ptr<ILensRouter> LensService::installRouter(std::weak_ptr<ILensRouter> router)
{
    return m_router.install(std::move(router));
}

Ice::Identity LensService::ident()
{
    return m_identity;
}

Ice::Identity LensService::iceIdent()
{
    return m_identity;
}

bool LensService::isLensEnabled(const Ice::Current&)
{
    return m_router.get()->isLensEnabled();
}

// The temporary strong reference from get() lasts until translate returns, so the router cannot
// vanish mid-query.
Sender::IIceLensRectSeq LensService::getLensViewport(const Ice::Current&)
{
    return Translations::translate(m_router.get()->getLensViewports());
}
