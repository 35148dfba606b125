#pragma once

#include "contract/ConnectionHolder.h"
#include "contract/IProtocol.h"

#include <memory>
#include <vector>

class ICompositor;
class IConnection;
class IReceiverSystem;

// Lists the video protocol generations a connection can use, in the order to try them: VideoStream
// (while switched on), MediaStream (when isAvcConnection holds), DisplayStream (when the sender
// offers the legacy codecs). A generation whose creator throws is left out silently. Runs on the
// connection's connect thread and asks the sender for its capabilities (a blocking call). No
// state; a replacement (a test's script) derives from it.
class ProtocolFactory {
public:
    virtual ~ProtocolFactory() = default;

    // Throws Utilities::Exception "Invalid connection object", "Invalid compositor object" or
    // "Invalid legacy system object", checked in that order before anything is built, and passes on
    // what isAvcConnection throws.
    virtual std::vector<IProtocolPtr> create(ConnectionHolder holder, const std::shared_ptr<ICompositor>& compositor,
                                             const std::shared_ptr<IReceiverSystem>& legacySystem);
};

// Whether the H.264 MediaStream generation may be tried: never without a registered and supported
// H.264 decoder; with "ImageCodec.IsH264Enabled" true on the connection, when the sender offers
// "enctype:H264cpu" or "enctype:H264gpu"; with it false, when the sender does not offer
// "enctype:NC2" (so a sender that offers neither still gets a video generation). offersNC2 is set,
// whatever the answer, to whether the sender's capability text holds "enctype:NC2". Throws Utilities::Exception when
// the legacy system has no stream control of the sender, and passes on the property system's and the sender's failures.
bool isAvcConnection(IConnection* connection, const std::shared_ptr<IReceiverSystem>& legacySystem, bool& offersNC2);

// Whether "Video.Protocol.VideoStream.Enabled" is true for the connection. Throws
// Utilities::Exception "Resource is not valid" for a null connection or one without a property
// set, and as IProperties::getPropertyValue does when the key is not registered.
bool isVSEnabled(IConnection* connection);

// The factory's entry points, one per generation; each forwards to its generation's createClient.
IProtocolPtr createVideoStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor);
IProtocolPtr createMediaStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                               std::shared_ptr<IReceiverSystem> legacySystem);
IProtocolPtr createDisplayStream(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                 std::shared_ptr<IReceiverSystem> legacySystem);
