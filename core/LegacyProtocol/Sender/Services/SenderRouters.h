#pragma once

#include "core/LegacyProtocol/DisplayExceptions.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "video/ICodecRouter.h"

#include <string>
#include <vector>

// Where the receiver's requests to the sender's legacy services land, in domain types. The
// sender's code implements them and installs them in the services (ISenderServices.h).
//
// Threads: called on Ice server threads, several at once and concurrently with installRouter;
// an implementation guards its own state. A router may be replaced or released while one of its
// calls runs: the service keeps it alive until that call returns.
// Ownership: the services hold routers weakly; whoever installs a router owns it.
// Exceptions: the two display setters may throw LegacyProtocol::DisplayResolutionNotSupportedException
// or LegacyProtocol::DisplayResolutionNotAuthorizedException, which the receiver sees as the
// matching Slice exception; anything else reaches the receiver as a failed dispatch.

class ISenderDisplayVideoRouter {
public:
    virtual ~ISenderDisplayVideoRouter() = default;
    virtual void requestImageUpdate(bool full) = 0;
    virtual void setExperienceMode(LegacyProtocol::ExperienceMode mode) = 0;
    virtual void setMinimumImageQuality(int quality) = 0;
    virtual void setMinimumUpdateRate(int rate) = 0;
    virtual void setDesiredBandwidth(int bandwidth) = 0;
};

class ISenderDisplayPropertiesRouter {
public:
    virtual ~ISenderDisplayPropertiesRouter() = default;
    virtual LegacyProtocol::DisplaySize getDisplayProperties() = 0;
    virtual void setDisplayProperties(LegacyProtocol::DisplaySize size) = 0;
    virtual void setDisplays(std::vector<LegacyProtocol::DisplayProperties> displays) = 0;
};

class ILensRouter {
public:
    virtual ~ILensRouter() = default;
    virtual bool isLensEnabled() = 0;
    virtual std::vector<LegacyProtocol::LensViewport> getLensViewports() = 0;
};

class IStreamControlRouter {
public:
    virtual ~IStreamControlRouter() = default;
    virtual std::string createVideoStream(int encodingPreference) = 0;
    virtual void destroyVideoStream(const std::string& planeId) = 0;
    virtual std::string getCapabilities() = 0;
    virtual std::string createCursorStream() = 0;
    virtual void destroyCursorStream(const std::string& planeId) = 0;
    virtual std::string createNotificationStream() = 0;
    virtual void destroyNotificationStream(const std::string& planeId) = 0;
};
