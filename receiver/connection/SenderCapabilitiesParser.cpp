/*
 * Turns a sender's capability text into flags once, at construction, by plain substring search,
 * and later answers whether H.264 can be used by combining those flags with the local GPU setting.
 */
#include "SenderCapabilitiesParser.h"

#include "mediaStream/Globals/MediaStreamGlobals.h"
#include "receiver/ui/receiver/CommonGlobals.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"

namespace Receiver {

const std::string SenderCapabilitiesParser::VESSA_UDP_TOKEN = "transportype:vessaudp";

namespace {

bool offers(const std::string& capabilities, const std::string& token)
{
    // An empty token would match every text, since find then returns position 0.
    return capabilities.find(token) != std::string::npos;
}

bool setting(const std::string& name)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->get(name));
    return value;
}

} // namespace

SenderCapabilitiesParser::SenderCapabilitiesParser(const std::string& capabilities)
    : m_h264Cuda(offers(capabilities, MediaStream::Globals::CODEC_H264_GPU)),
      m_h264SW(offers(capabilities, MediaStream::Globals::CODEC_H264_CPU)),
      m_nc2(offers(capabilities, MediaStream::Globals::CODEC_NC2)), m_vessaUdp(offers(capabilities, VESSA_UDP_TOKEN)),
      m_tcp(offers(capabilities, OrvCore::CommonGlobals::TRANSPORT_TCP)),
      m_grid(offers(capabilities, MediaStream::Globals::CODEC_H264_GPUGrid))
{
}

bool SenderCapabilitiesParser::isH264Available() const
{
    // With the setting off, a sender that offers only GPU H.264 falls through to m_h264SW, which
    // is false, so the answer is false; software H.264 is enough by itself.
    if (setting("ImageCodec.UseGPU") && (m_h264Cuda || m_grid)) {
        return true;
    }
    return m_h264SW;
}

} // namespace Receiver
