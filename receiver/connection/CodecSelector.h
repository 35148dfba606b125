#pragma once

#include "ConnectionType.h"
#include "SenderCapabilitiesParser.h"

#include <IStreamControl.h>

#include <memory>
#include <string>

namespace Receiver {

// A session's choice between the media-stream protocol (H.264) and the legacy image updates
// (the system's own codecs), from the user's setting "ImageCodec.IsH264Enabled" and what the
// sender's stream control offers. Asks the sender once, when made; its decisions read only the
// stored flags and the settings, so a setting changed in between changes the outcome.
//
// Made and used on one thread at a time (the session's connect or reconnect thread); no lock.
class CodecSelector {
public:
    // The session number is not used.
    CodecSelector(std::string senderHost, MediaStream::IStreamControlPrx streamControl, int session);
    virtual ~CodecSelector() = default;

    // True when the sender does not offer the legacy codecs.
    virtual bool detectIfSenderIsH264Only();
    // The connection type for this connection; throws Utilities::TransportProtocolMismatchException
    // when the sender offers nothing the receiver can use, and Utilities::Exception with the Ice
    // failure's text when the sender could not be asked (which is no mismatch).
    virtual ConnectionType detectCodecType();

    // Asks the sender again and replaces the stored capabilities.
    void retrieveSenderCapabilities();
    // The sender's codec capability text: "enctype:NC2;" for a sender without stream control (or
    // without the operation), empty after any other Ice failure.
    std::string queryCapabilities();
    static bool isH264PropertyTrue();
    ConnectionType overrideUserSelectionIfNeeded(ConnectionType requested) const;
    static void reportSelectedCodec(ConnectionType type);

    const std::string& senderHost() const { return m_senderHost; }
    const std::shared_ptr<const SenderCapabilitiesParser>& capabilities() const { return m_capabilities; }

private:
    std::string m_senderHost;
    std::shared_ptr<const SenderCapabilitiesParser> m_capabilities;
    MediaStream::IStreamControlPrx m_streamControl;
};

} // namespace Receiver
