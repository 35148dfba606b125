/*
 * Checks the three inputs, then builds up to three protocol clients for a connection, each through
 * a guarded creator call so that one failing does not cost the others. The VideoStream switch is
 * tested inside its own creator, while the other two depend on one question to the sender:
 * isAvcConnection reads its capability text once and answers for MediaStream through its result
 * and for DisplayStream through offersNC2. That question lies outside the guard, so its exceptions
 * leave create and a client already built is dropped.
 */
#include "ProtocolFactory.h"

#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"

#include <functional>

namespace {

// A generation that is switched off or cannot be built is simply not offered.
void appendIfCreated(std::vector<IProtocolPtr>& protocols, const std::function<IProtocolPtr()>& create)
{
    // VideoStream::createClient reports a switched-off generation by throwing, so reaching the
    // catch is an ordinary outcome here. A null result is skipped as well, so the list holds no
    // empty pointers.
    try {
        if (IProtocolPtr protocol = create()) {
            protocols.push_back(std::move(protocol));
        }
    } catch (...) {
    }
}

bool isTrue(const std::string& text)
{
    // Starts as false, so the answer is false when the conversion returns without writing a value.
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, text);
    return value;
}

bool hasH264Decoder(const std::shared_ptr<Utilities::IProperties>& properties)
{
    DecoderConfig config;
    config.codec.name = "H264";
    // Depth, chroma and output format are left open, which makes the codec name the one specific
    // criterion in the query.
    config.codec.bits = ComponentBits::Any;
    config.codec.chroma = ChromaSampling::Any;
    config.outputFormats = {MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)};
    config.properties = properties;
    return !VideoComponents::createInfo()->getDecoderList(config).empty();
}

} // namespace

std::vector<IProtocolPtr> ProtocolFactory::create(ConnectionHolder holder,
                                                  const std::shared_ptr<ICompositor>& compositor,
                                                  const std::shared_ptr<IReceiverSystem>& legacySystem)
{
    if (holder.connection == nullptr) {
        throw Utilities::Exception("ProtocolFactory::create - Invalid connection object");
    }
    if (!compositor) {
        throw Utilities::Exception("ProtocolFactory::create - Invalid compositor object");
    }
    if (!legacySystem) {
        throw Utilities::Exception("ProtocolFactory::create - Invalid legacy system object");
    }
    std::vector<IProtocolPtr> protocols;
    // The lambdas pass holder and compositor as lvalues, so each creator receives its own copies
    // and the later ones still find them intact.
    appendIfCreated(protocols, [&] { return createVideoStream(holder, compositor); });
    bool offersNC2 = false;
    if (isAvcConnection(holder.connection, legacySystem, offersNC2)) {
        appendIfCreated(protocols, [&] { return createMediaStream(holder, compositor, legacySystem); });
    }
    // Independent of the H.264 answer: without a decoder but with "enctype:NC2" offered,
    // MediaStream is left out and DisplayStream is still added.
    if (offersNC2) {
        appendIfCreated(protocols, [&] { return createDisplayStream(holder, compositor, legacySystem); });
    }
    return protocols;
}

bool isAvcConnection(IConnection* connection, const std::shared_ptr<IReceiverSystem>& legacySystem, bool& offersNC2)
{
    SafePtr<IConnection*> target(connection);
    const std::shared_ptr<Utilities::IProperties> properties = target->properties();
    // A connection without a property set counts as H.264 switched off, not as an error.
    const bool h264Enabled = properties && isTrue(properties->getPropertyValue("ImageCodec.IsH264Enabled"));
    const bool decoderPresent = hasH264Decoder(properties);

    SafePtr<std::shared_ptr<IReceiverSystem>> legacy(legacySystem);
    const std::shared_ptr<IStreamControlProxy> streamControl = legacy->streamControlProxy();
    if (!streamControl) {
        throw Utilities::Exception("isAvcConnection - the sender's stream control is not known yet");
    }
    const std::string capabilities = streamControl->getCapabilities();
    // Set before the first return below, because create reads it even when the answer is false.
    offersNC2 = Cxx::contains(capabilities, "enctype:NC2");

    if (!decoderPresent) {
        return false;
    }
    if (h264Enabled) {
        // With "enctype:NC2 enctype:H264gpu" this is true and offersNC2 is true as well, so create
        // lists MediaStream and then DisplayStream.
        return Cxx::contains(capabilities, "enctype:H264cpu") || Cxx::contains(capabilities, "enctype:H264gpu");
    }
    // Switched off, H.264 only gives way to DisplayStream: a sender without it still gets MediaStream
    // rather than no video generation at all.
    return !offersNC2;
}

bool isVSEnabled(IConnection* connection)
{
    SafePtr<IConnection*> target(connection);
    SafePtr<std::shared_ptr<Utilities::IProperties>> properties(target->properties());
    return isTrue(properties->getPropertyValue("Video.Protocol.VideoStream.Enabled"));
}

IProtocolPtr createVideoStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor)
{
    return VideoStream::createClient(std::move(holder), std::move(compositor));
}

IProtocolPtr createMediaStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                               std::shared_ptr<IReceiverSystem> legacySystem)
{
    return MediaStream::createClient(std::move(holder), std::move(compositor), std::move(legacySystem));
}

IProtocolPtr createDisplayStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                 std::shared_ptr<IReceiverSystem> legacySystem)
{
    return DisplayStream::createClient(std::move(holder), std::move(compositor), std::move(legacySystem));
}
