#include "CodecSelector.h"

#include "mediaStream/Globals/MediaStreamGlobals.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <Ice/LocalException.h>

namespace Receiver {

CodecSelector::CodecSelector(std::string senderHost, MediaStream::IStreamControlPrx streamControl, int /*session*/)
    : m_senderHost(std::move(senderHost)), m_streamControl(std::move(streamControl))
{
    retrieveSenderCapabilities();
}

void CodecSelector::retrieveSenderCapabilities()
{
    m_capabilities = std::make_shared<const SenderCapabilitiesParser>(queryCapabilities());
}

std::string CodecSelector::queryCapabilities()
{
    const std::string legacyOnly = MediaStream::Globals::CODEC_NC2 + ";";
    std::string capabilities;
    if (!m_streamControl) {
        LOG_DEBUG("Invalid stream control, unable to query sender for AVC capabilities");
        capabilities = legacyOnly;
    } else {
        try {
            capabilities = m_streamControl->getCapabilities();
        } catch (const Ice::ObjectNotExistException&) {
            LOG_DEBUG("Sender does not support AVC connections");
            capabilities = legacyOnly;
        } catch (const IceUtil::Exception& e) {
            // The empty text offers neither codec, so the decision reports a mismatch.
            LOG_DEBUG("Unable to query sender for AVC capabilities: " << e.what());
            capabilities.clear();
        }
    }
    LOG_DEBUG(" " << capabilities);
    return capabilities;
}

bool CodecSelector::detectIfSenderIsH264Only()
{
    return !m_capabilities->isNC2Available();
}

bool CodecSelector::isH264PropertyTrue()
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(
        value,
        Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty("ImageCodec.IsH264Enabled"));
    return value;
}

ConnectionType CodecSelector::overrideUserSelectionIfNeeded(ConnectionType requested) const
{
    const bool h264 = m_capabilities->isH264Available();
    const bool nc2 = m_capabilities->isNC2Available();
    if (requested == ConnectionType::MediaStream) {
        if (h264) {
            return ConnectionType::MediaStream;
        }
        if (nc2) {
            return ConnectionType::Legacy;
        }
        throw Utilities::TransportProtocolMismatchException();
    }
    if (nc2) {
        return ConnectionType::Legacy;
    }
    if (h264) {
        return ConnectionType::MediaStream;
    }
    throw Utilities::TransportProtocolMismatchException();
}

ConnectionType CodecSelector::detectCodecType()
{
    const ConnectionType requested = isH264PropertyTrue() ? ConnectionType::MediaStream : ConnectionType::Legacy;
    LOG_DEBUG("user selected codec: " << connectionTypeToString(requested));
    const ConnectionType result = overrideUserSelectionIfNeeded(requested);
    LOG_DEBUG("overriding user selected codec to: " << connectionTypeToString(result));
    reportSelectedCodec(result);
    return result;
}

void CodecSelector::reportSelectedCodec(ConnectionType type)
{
    const bool userH264 = isH264PropertyTrue();
    if (userH264 && type == ConnectionType::Legacy) {
        LOG_WARN("User selected H264 but the connection will be made through NC2");
    } else if (!userH264 && type == ConnectionType::MediaStream) {
        LOG_WARN("User selected NC2 but the connection will be made through H264");
    } else {
        LOG_DEBUG("Selected connection will be " << connectionTypeToString(type));
    }
}

} // namespace Receiver
