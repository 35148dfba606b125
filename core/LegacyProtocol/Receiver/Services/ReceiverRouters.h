#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <string>
#include <vector>

// Where the sender's legacy callbacks land, translated into domain types. The receiver session's
// legacy object implements the control, floor and video routers; the video extension may install
// a video router and the cursor media plane router of its own.
//
// Threads: control and floor calls run on Ice server threads, one at a time. Video calls run on
// the receiver service's frame thread, one at a time and in the order the sender sent them; they
// may overlap a control or floor call, so an object that implements both groups guards the state
// they share. A router must not call back into the service that called it.
// Ownership: the services hold routers weakly; whoever installs a router owns it.

class IReceiverControlRouter {
public:
    virtual ~IReceiverControlRouter() = default;
    // Appends one answer per prompt, in order. Runs on a thread of the service's own and may wait
    // for the user; it should return when its session ends.
    virtual void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                                std::vector<std::string>& responses) = 0;
    virtual void sync() = 0;
    virtual void disconnect() = 0;
    virtual void reconnect(const std::string& cookie) = 0;
    virtual void setReconnectCookie(const std::string& cookie) = 0;
    virtual void getHostName(std::string& name) = 0;
    virtual std::string getVordaReceiverVersion() = 0;
};

class IReceiverFloorControlRouter {
public:
    virtual ~IReceiverFloorControlRouter() = default;
    virtual void setFloorOwner(bool owner) = 0;
};

class IReceiverVideoRouter {
public:
    virtual ~IReceiverVideoRouter() = default;
    virtual void beginImageUpdate() = 0;
    // The rectangle and data have been checked against each other (ReceiverService).
    virtual void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                                const std::vector<unsigned char>& data) = 0;
    // Source x, source y, width, height, destination x, destination y.
    virtual void putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                         short destinationY) = 0;
    // pieceCount never exceeds the pieces forwarded since beginImageUpdate, so a wait for them
    // can end; an implementation that waits bounds the wait in time as well.
    virtual void endImageUpdate(int pieceCount) = 0;
    virtual void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) = 0;
    // The images' data sizes match the shape's width, height and bits per pixel.
    virtual void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) = 0;
    // Position of the cursor's hot spot.
    virtual void setCursorPosition(short x, short y) = 0;
    virtual void lensEnabled() = 0;
    virtual void lensDisabled() = 0;
    virtual void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) = 0;
};

// Called on Ice server threads, possibly several at once.
class ICursorMediaPlaneRouter {
public:
    virtual ~ICursorMediaPlaneRouter() = default;
    virtual void sendData(LegacyProtocol::ICursorShapeData shape) = 0;
    virtual void sendPosition(short x, short y) = 0;
};
