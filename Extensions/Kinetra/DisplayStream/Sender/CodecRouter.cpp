#include "CodecRouter.h"

#include "Properties/IProperties.h"
#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"

namespace {

LegacyProtocol::ImageCodec codecNamed(const std::string& name)
{
    const auto& parser = Cxx::getParser<LegacyProtocol::ImageCodec>();
    for (const auto& entry : parser.getMap()) {
        if (entry.second == name)
            return static_cast<LegacyProtocol::ImageCodec>(entry.first);
    }
    return name == "JPEG-LS" ? LegacyProtocol::JPEGLS1 : LegacyProtocol::Tavix3;
}

} // namespace

CodecRouter::CodecRouter(std::shared_ptr<Utilities::IProperties> properties,
                         DisplayStreamSourceManagerPtr sourceManager, DisplayStreamManagerObserverPtr managerObserver)
    : m_properties(std::move(properties)), m_sourceManager(std::move(sourceManager)),
      m_managerObserver(std::move(managerObserver))
{
    if (!m_properties)
        throw Utilities::Exception("CodecRouter::CodecRouter - Invalid properties supplied");
    if (!m_sourceManager)
        throw Utilities::Exception("CodecRouter::CodecRouter - Invalid source manager supplied");
    if (!m_managerObserver)
        throw Utilities::Exception("CodecRouter::CodecRouter - Invalid manager observer supplied");
    m_configured = parsePreferred(m_properties->get<std::string>(kPreferredKey));
}

std::vector<LegacyProtocol::ImageCodec> CodecRouter::parsePreferred(const std::string& text)
{
    std::string list = text;
    if (list == "NC")
        list = "Tavix3";
    else if (list == "JPEG-LS")
        list = "JPEGLS1";
    std::vector<LegacyProtocol::ImageCodec> codecs;
    for (const auto& piece : Cxx::split(list, " "))
        codecs.push_back(codecNamed(piece));
    return codecs;
}

void CodecRouter::setCodec(LegacyProtocol::ImageCodec codec)
{
    m_sourceManager->setCodec(codec);
}

LegacyProtocol::ImageCodec CodecRouter::getCodec()
{
    return m_sourceManager->getCodec();
}

void CodecRouter::setQualityFactor(int quality)
{
    const std::weak_ptr<Pipeline::VideoSourceManagerObserver> observer = m_managerObserver;
    m_sourceManager->setQuality(quality, observer, m_managerObserver->isActivated());
}

int CodecRouter::getQualityFactor()
{
    return static_cast<int>(m_sourceManager->getMinimumImageQuality());
}

std::vector<LegacyProtocol::ImageCodec> CodecRouter::getSupportedCodecs()
{
    if (m_sourceManager->isActive())
        return {m_sourceManager->getCodec()};
    return m_configured;
}

void CodecRouter::setQualityBoost(bool boost)
{
    m_properties->setPropertyValue(kBoostKey, boost ? "1" : "0", Utilities::IProperty::CODE);
}
