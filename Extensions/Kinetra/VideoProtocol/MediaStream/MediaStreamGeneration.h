#pragma once

#include "receiver/extensions/ExtensionMode.h"

#include <memory>
#include <vector>

#include "Extensions/Kinetra/VideoProtocol/ConnectionHolder.h"
#include "Extensions/Kinetra/VideoProtocol/IProtocol.h"

class ExtensionObject;
class ICompositor;
class IConnection;
class IProtocolObject;
class IReceiverSystem;
class ISystemInterface;
class VideoSourceManager;

namespace Utilities {
class IProperties;
}

// The MediaStream generation as the extension's entry and protocol selection reach it: its
// settings, its receiving-side client and its sending-side objects. Called on the host's start-up
// thread (registerProperties, createProtocolObjects) and on connect threads (the rest).
namespace MediaStream {

// The generation's settings table; see SettingRows for how rows are added.
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes);

// The receiving-side client; the caller owns it.
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem);

// The sending side's per-connection service; throws Utilities::Exception when it cannot be built.
std::shared_ptr<ExtensionObject> createService(IConnection* connection,
                                               const std::vector<std::shared_ptr<IProtocolObject>>& objects);
// The sending side's lasting objects (mode bit 2); empty otherwise.
std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned modeBits, ISystemInterface* system,
                                                                    std::shared_ptr<VideoSourceManager> sources);

} // namespace MediaStream
