#pragma once

#include <Ice/Proxy.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// The receiver's wrapper of one optional interface a sender object offers by name
// (ExperienceControlProxy, PipelineControlProxy). Held by std::shared_ptr.
class IVideoStreamInterfaceProxy {
public:
    virtual ~IVideoStreamInterfaceProxy() = default;
    virtual std::string getId() const = 0;
};

using IVideoStreamInterfaceProxyPtr = std::shared_ptr<IVideoStreamInterfaceProxy>;

// Offered interfaces by name, as the receiver's wrappers.
using VideoInterfaces = std::unordered_map<std::string, IVideoStreamInterfaceProxyPtr>;

// Turns one offered Ice proxy (already bound to the session's connection) into its wrapper.
using InterfaceCreator = std::function<IVideoStreamInterfaceProxyPtr(Ice::ObjectPrx)>;
