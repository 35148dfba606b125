/*
 * Serves the receiver's display requests by translating Ice types to domain types and passing them
 * to one of two independently installed routers. The video slot takes update requests and stream
 * settings, the properties slot takes display size and layout. A slot's get() throws when its
 * router is absent, so one half can work while the other is refused.
 */
#include "core/LegacyProtocol/Sender/Services/SenderDisplayService.h"

#include "core/LegacyProtocol/Translations.h"
#include "utilities/Log/LogLevel.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"

#include <IceUtil/UUID.h>

namespace {

// The receiver learns only which refusal it was; the domain message stays with the sender.
template <typename Call> void mapDisplayExceptions(Call call)
{
    // Just the two resolution exceptions are converted; anything else, such as the
    // FeatureNotSupportedException of an empty slot, passes through untouched.
    try {
        call();
    } catch (const LegacyProtocol::DisplayResolutionNotAuthorizedException&) {
        throw Sender::DisplayResolutionNotAuthorizedException();
    } catch (const LegacyProtocol::DisplayResolutionNotSupportedException&) {
        throw Sender::DisplayResolutionNotSupportedException();
    }
}

// "DEBUG - " and "<method> = <value>": the method name is the line's own text, with no separator
// after it. Written before the router check, so a setting sent to a sender without a router still
// shows.
void logSetting(const char* method, Ice::Int value)
{
    // Testing the level first avoids building the string when debug logging is off. A quality of
    // 40 gives "SenderDisplayService::setMinimumImageQuality = 40" after the level word.
    if (g_logger.isEnabled(Utilities::Log::DEBUG)) {
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::DEBUG)) + method + " = " +
                            std::to_string(value) + "\n");
    }
}

} // namespace

SenderDisplayService::SenderDisplayService()
    : m_videoRouter("Legacy Display Stream"), m_propertiesRouter("Legacy Display Properties")
{
    m_identity.name = IceUtil::generateUUID();
}

// The weak_ptr type selects the slot. A class implementing both router interfaces must be
// installed twice, and the caller must name the weak_ptr type, since its shared_ptr converts to
// either and the call would be ambiguous.
std::weak_ptr<ISenderDisplayVideoRouter>
SenderDisplayService::installRouter(std::weak_ptr<ISenderDisplayVideoRouter> router)
{
    return m_videoRouter.install(std::move(router));
}

std::weak_ptr<ISenderDisplayPropertiesRouter>
SenderDisplayService::installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter> router)
{
    return m_propertiesRouter.install(std::move(router));
}

Ice::Identity SenderDisplayService::ident()
{
    return m_identity;
}

// SenderSystem registers the servant under this identity, so it has to stay equal to what ident()
// reports.
Ice::Identity SenderDisplayService::iceIdent()
{
    return m_identity;
}

// The strong reference returned by get() is a temporary that lives to the end of the statement,
// which keeps the router alive during the call.
void SenderDisplayService::requestImageUpdate(bool fullUpdate, const Ice::Current&)
{
    m_videoRouter.get()->requestImageUpdate(fullUpdate);
}

Sender::IDisplayPropertiesPtr SenderDisplayService::getDisplayProperties(const Ice::Current&)
{
    return Translations::translate(m_propertiesRouter.get()->getDisplayProperties());
}

void SenderDisplayService::setDisplayProperties(const Sender::IDisplayPropertiesPtr& resolution, const Ice::Current&)
{
    mapDisplayExceptions([&] {
        // Translation happens inside the mapped call and before the router lookup, so a resolution
        // exception raised while translating is converted too.
        const LegacyProtocol::DisplaySize size = Translations::translate(resolution);
        m_propertiesRouter.get()->setDisplayProperties(size);
    });
}

// Consults no router, so it answers even when both slots are empty.
bool SenderDisplayService::isImagePrefetchEnabled(const Ice::Current&)
{
    return true;
}

void SenderDisplayService::setDisplays(const OrvDisplay::DisplayPropertiesSeq& displays, const Ice::Current&)
{
    mapDisplayExceptions([&] { m_propertiesRouter.get()->setDisplays(Translations::translate(displays)); });
}

void SenderDisplayService::setExperienceMode(Sender::ExperienceMode mode, const Ice::Current&)
{
    // Ice has checked the enumerator's range while reading the request; the numbering is shared.
    m_videoRouter.get()->setExperienceMode(static_cast<LegacyProtocol::ExperienceMode>(mode));
}

void SenderDisplayService::setMinimumImageQuality(Ice::Int quality, const Ice::Current&)
{
    logSetting("SenderDisplayService::setMinimumImageQuality", quality);
    m_videoRouter.get()->setMinimumImageQuality(quality);
}

void SenderDisplayService::setMinimumUpdateRate(Ice::Int rate, const Ice::Current&)
{
    logSetting("SenderDisplayService::setMinimumUpdateRate", rate);
    m_videoRouter.get()->setMinimumUpdateRate(rate);
}

// Passes the value on without a log line, unlike the two settings above.
void SenderDisplayService::setDesiredBandwidth(Ice::Int bandwidth, const Ice::Current&)
{
    m_videoRouter.get()->setDesiredBandwidth(bandwidth);
}
