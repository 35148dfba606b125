#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class ExtensionObject;
class IConnection;

namespace Receiver {

// Set-up operations of a connection that belong to parts of the session and the program made
// elsewhere (statistics, lens, device factory, media-stream consumers, legacy image requests,
// the extension manager). Each is called on the thread running the set-up; an empty one is
// skipped with a DEBUG line. A failure is the operation's exception and fails its step.
struct PostAuthenticationHooks {
    using ExtensionObjects = std::map<std::string, std::shared_ptr<ExtensionObject>>;

    std::function<void()> startStatisticsCollection;
    std::function<void()> getLensFromSender;
    std::function<void()> connectDeviceFactory;
    // The extension objects for the connection, for the given mode bits (1, the receiving side).
    std::function<ExtensionObjects(IConnection* connection, unsigned modeBits)> createExtensionObjects;
    std::function<void()> createConsumerFactory;
    std::function<void()> initCodec;
    std::function<void()> createRequestImageUpdateThread;
    std::function<void()> requestImageUpdate;
};

} // namespace Receiver
