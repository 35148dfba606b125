/*
 * Declares the Ice-backed implementation of the receiver callback interface. Its state is three
 * proxies to the same remote object, fixed in the constructor, so calls need no lock of their own.
 * The method bodies choose among the proxies, and batched image pieces stay queued until
 * flushBatches.
 */
#pragma once

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"

#include <IReceiverIntf.h>

// IReceiverProxy over one typed proxy, kept in its oneway, twoway and batch-oneway forms.
// Read-only after construction; any thread. A null proxy: IceUtil::NullHandleException.
class ReceiverProxy : public IReceiverProxy {
public:
    explicit ReceiverProxy(const Receiver::IReceiverIntfPrx& proxy);

    void beginImageUpdate() override;
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override;
    void putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                 short destinationY) override;
    void endImageUpdate(int pieceCount) override;
    void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) override;
    void setCursorPosition(short x, short y) override;
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override;
    void setFloorOwner(bool owner) override;
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override;
    void sync() override;
    void disconnect() override;
    void reconnect(const std::string& cookie) override;
    void setReconnectCookie(const std::string& cookie) override;
    void getHostName(std::string& name) override;
    std::string getVordaReceiverVersion() override;
    void isConnectionCompleteSupported() override;
    void lensEnableEvent() override;
    void lensDisableEvent() override;
    void lensViewportEvent(const std::vector<LegacyProtocol::LensViewport>& viewports) override;
    // Callers on several threads share one batch queue, so a flush also sends pieces another
    // thread has queued so far.
    void flushBatches() override;
    void closeConnection(bool force) override;
    void ping() override;
    Ice::ConnectionPtr connection() const override;
    Ice::ObjectPrx rawProxy() const override;

private:
    // Must stay the first of the three members: initialization follows declaration order, and the
    // null check is part of this one's initializer.
    Receiver::IReceiverIntfPrx m_oneway;
    Receiver::IReceiverIntfPrx m_twoway;
    // Holds the queue of unsent image pieces; a batch proxy made separately would have its own
    // queue, and flushing it would not send these.
    Receiver::IReceiverIntfPrx m_batch;
};
