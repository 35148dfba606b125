#pragma once

#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/contract/ISenderProxy.h"

#include <ICodecIntf.h>
#include <IIceSenderLens.h>
#include <ISenderDisplayIntf.h>
#include <ISenderIntf.h>
#include <IStreamControl.h>
#include <Ice/Connection.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace Receiver {

// The session's typed proxies of the sender's interfaces, read from the legacy receiver system
// once it has built its wrappers. Narrowed without remote checks; building it makes no remote
// call except opening the display connection. Destroying it closes the sender connection that all
// of its proxies share (they were rewritten to one host, port and time-out), as
// closeConnectionsWithin its close courtesy does: whichever holder lets the set go last, a
// question the sender leaves unanswered holds that holder no longer than the courtesy.
//
// Held by std::shared_ptr (ProxyContainerPtr) and handed out only as such: a holder keeps the set
// it was given even when the session replaces it on the next connect. Threads: any. Every field is
// read through an accessor that returns a copy under the container's lock; init, initComponents
// and switchToVessaUdp build the new set first and swap it in whole, so a reader sees the old set
// or the new one, never a mix, and a failed rebuild leaves the old set in place.
class ProxyContainer {
public:
    // The close courtesy of a set whose maker names none: a sender that answers does so within a
    // round trip.
    static constexpr std::chrono::milliseconds kCloseCourtesy{400};

    // Fails with IceUtil::NullHandleException when the receiver system lacks a wrapper or a
    // wrapper has no proxy (or when either argument is null), and with Ice's failure when the
    // display connection cannot be opened. closeCourtesy bounds the destructor's close.
    ProxyContainer(std::shared_ptr<IReceiverSystem> receiverSystem, std::shared_ptr<ISenderProxy> senderProxy,
                   std::chrono::milliseconds closeCourtesy = kCloseCourtesy);
    virtual ~ProxyContainer();

    ProxyContainer(const ProxyContainer&) = delete;
    ProxyContainer& operator=(const ProxyContainer&) = delete;

    // Re-read all five interfaces from the receiver system.
    void init();
    // Re-read all but the sender's main interface.
    void initComponents();
    // Re-read all five after the receiver system has rebuilt its proxies on the accelerated
    // transport.
    void switchToVessaUdp();
    // Closes the sender connection as closeConnectionsWithin the set's close courtesy does; the
    // destructor calls it. Never throws.
    void closeConnections() const;
    // Closes the sender connections at once, without telling the sender or waiting for anything:
    // for a sender already judged gone, whose outstanding calls would never end. Every connection
    // one of the proxies (the wrappers' and the sender proxy's own included) still holds is closed.
    // Never throws.
    void abandonConnections() const;
    // Closes the sender connection gracefully, giving the outstanding calls at most `courtesy` to
    // end, and then at once: for a sender not yet judged gone, which a person's action must not
    // wait for. Blocks at most about `courtesy`; without a cached connection it does nothing.
    // Never throws.
    void closeConnectionsWithin(std::chrono::milliseconds courtesy) const;

    std::shared_ptr<ICodecProxy> codecProxy() const;
    std::shared_ptr<ILensProxy> lensProxy() const;
    std::shared_ptr<ISenderDisplayProxy> displayProxy() const;
    std::shared_ptr<ISenderProxy> senderProxy() const;
    std::shared_ptr<IStreamControlProxy> streamControlProxy() const;
    Sender::ISenderIntfPrx senderIntf() const;
    Sender::ISenderIntfPrx senderIntfOneway() const;
    Sender::ISenderDisplayIntfPrx displayIntf() const;
    Sender::ISenderDisplayIntfPrx displayIntfOneway() const;
    OrvCodec::ICodecIntfPrx codecIntfOneway() const;
    OrvCodec::ICodecIntfPrx codecIntf() const;
    Sender::IIceSenderLensPrx lens() const;
    MediaStream::IStreamControlPrx streamControl() const;
    std::shared_ptr<IReceiverSystem> receiverSystem() const;

    struct Proxies {
        std::shared_ptr<ICodecProxy> codecProxy;
        std::shared_ptr<ILensProxy> lensProxy;
        std::shared_ptr<ISenderDisplayProxy> displayProxy;
        std::shared_ptr<IStreamControlProxy> streamControlProxy;
        Sender::ISenderIntfPrx senderIntf;
        Sender::ISenderIntfPrx senderIntfOneway;
        Sender::ISenderDisplayIntfPrx displayIntf;
        Sender::ISenderDisplayIntfPrx displayIntfOneway;
        OrvCodec::ICodecIntfPrx codecIntfOneway;
        OrvCodec::ICodecIntfPrx codecIntf;
        Sender::IIceSenderLensPrx lens;
        MediaStream::IStreamControlPrx streamControl;
    };

private:
    // The sender interface's connection, or none (an error is logged).
    Ice::ConnectionPtr cachedSenderConnection() const;
    // The connections the proxies hold, each once.
    std::vector<Ice::ConnectionPtr> cachedConnections() const;
    static void closeConnection(const Ice::ConnectionPtr& connection, Ice::ConnectionClose mode);
    Proxies read(bool withSenderIntf) const;
    void replace(Proxies proxies);
    void initSenderIntf(Proxies& proxies) const;
    void initSenderDisplay(Proxies& proxies) const;
    void initCodec(Proxies& proxies) const;
    void initStreamControl(Proxies& proxies) const;
    void initLens(Proxies& proxies) const;

    const std::shared_ptr<IReceiverSystem> m_receiverSystem;
    const std::shared_ptr<ISenderProxy> m_senderProxy;
    const std::chrono::milliseconds m_closeCourtesy;
    mutable std::mutex m_mutex;
    Proxies m_proxies;
};

using ProxyContainerPtr = std::shared_ptr<ProxyContainer>;

} // namespace Receiver
