#pragma once

#include "contract/ConnectionHolder.h"
#include "contract/IProtocol.h"

#include "receiver/extensions/ExtensionMode.h"

#include <memory>
#include <vector>

class ExtensionObject;
class ICompositor;
class IConnection;
class IProtocolObject;
class IReceiverSystem;
class ISystemInterface;
namespace Pipeline {
class VideoSourceManager;
}
using VideoSourceManager = Pipeline::VideoSourceManager;

namespace Utilities {
class IProperties;
}

// The three video protocol generations as the extension's entry and protocol selection reach
// them, each in a namespace of its name: its settings table (registerProperties, see SettingRows
// for how rows are added), its receiving-side client (createClient, owned by the caller) and its
// sending-side objects (createService throws Utilities::Exception when the service cannot be built;
// createProtocolObjects is empty without mode bit 2). registerProperties and createProtocolObjects
// run on the host's start-up thread, the rest on connect threads. Each generation's *Creators.cpp
// is where its client and services plug in.

namespace MediaStream {
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes);
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem);
std::shared_ptr<ExtensionObject> createService(IConnection* connection,
                                               const std::vector<std::shared_ptr<IProtocolObject>>& objects);
std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned modeBits, ISystemInterface* system,
                                                                    std::shared_ptr<VideoSourceManager> sources);
} // namespace MediaStream

namespace DisplayStream {
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes);
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem);
std::shared_ptr<ExtensionObject> createService(IConnection* connection,
                                               const std::vector<std::shared_ptr<IProtocolObject>>& objects);
std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned modeBits, ISystemInterface* system,
                                                                    std::shared_ptr<VideoSourceManager> sources);
} // namespace DisplayStream

namespace VideoStream {
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes);
// Throws Utilities::Exception "VideoStream is not enabled" unless isVSEnabled (ProtocolFactory.h)
// holds.
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor);
std::shared_ptr<ExtensionObject> createService(IConnection* connection, std::shared_ptr<VideoSourceManager> sources);
} // namespace VideoStream
