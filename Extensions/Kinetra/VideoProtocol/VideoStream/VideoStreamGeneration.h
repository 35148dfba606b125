#pragma once

#include "receiver/extensions/ExtensionMode.h"

#include <memory>

#include "Extensions/Kinetra/VideoProtocol/ConnectionHolder.h"
#include "Extensions/Kinetra/VideoProtocol/IProtocol.h"

class ExtensionObject;
class ICompositor;
class IConnection;
class VideoSourceManager;

namespace Utilities {
class IProperties;
}

// The VideoStream generation as the extension's entry and protocol selection reach it. Called on
// the host's start-up thread (registerProperties) and on connect threads (the rest).
namespace VideoStream {

// The generation's settings table; see SettingRows for how rows are added.
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes);

// The receiving-side client; throws Utilities::Exception "VideoStream is not enabled" unless
// isVSEnabled (ProtocolFactory.h) holds.
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor);

// The sending side's per-connection service; throws Utilities::Exception when it cannot be built.
std::shared_ptr<ExtensionObject> createService(IConnection* connection, std::shared_ptr<VideoSourceManager> sources);

} // namespace VideoStream
