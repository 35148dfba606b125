#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <Ice/Connection.h>
#include <Ice/Proxy.h>

#include <string>
#include <vector>

// The sender's domain view of the receiver's callback object. Frame pieces (putImageUpdate,
// endImageUpdate) are batched until flushBatches; beginImageUpdate, putCopy, cursor changes,
// floor, sync and setReconnectCookie go oneway; the rest are twoway and return the receiver's
// outcome. Any thread; Ice local exceptions pass to the caller.
class IReceiverProxy {
public:
    virtual ~IReceiverProxy() = default;
    virtual void beginImageUpdate() = 0;
    virtual void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                                const std::vector<unsigned char>& data) = 0;
    virtual void putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                         short destinationY) = 0;
    virtual void endImageUpdate(int pieceCount) = 0;
    virtual void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) = 0;
    virtual void setCursorPosition(short x, short y) = 0;
    virtual void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) = 0;
    virtual void setFloorOwner(bool owner) = 0;
    virtual void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                                std::vector<std::string>& responses) = 0;
    virtual void sync() = 0;
    virtual void disconnect() = 0;
    virtual void reconnect(const std::string& cookie) = 0;
    virtual void setReconnectCookie(const std::string& cookie) = 0;
    virtual void getHostName(std::string& name) = 0;
    virtual std::string getVordaReceiverVersion() = 0;
    virtual void isConnectionCompleteSupported() = 0;
    virtual void lensEnableEvent() = 0;
    virtual void lensDisableEvent() = 0;
    virtual void lensViewportEvent(const std::vector<LegacyProtocol::LensViewport>& viewports) = 0;
    virtual void flushBatches() = 0;
    // true: forceful; false: graceful without waiting for pending requests.
    virtual void closeConnection(bool force) = 0;
    virtual void ping() = 0;
    virtual Ice::ConnectionPtr connection() const = 0;
    virtual Ice::ObjectPrx rawProxy() const = 0;
};
