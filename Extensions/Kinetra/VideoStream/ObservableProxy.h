#pragma once

#include <Ice/Identity.h>

#include <utility>

// The empty base of the wrappers that need no other interface.
class ObservableProxyRoot {
public:
    virtual ~ObservableProxyRoot() = default;
};

// A wrapper's two registration calls of VideoStream::Observable, by which a receiver-side observer
// servant is attached to the sender's object. Holds the typed Ice proxy; remote calls are
// synchronous, made on the calling thread, and throw IceUtil::NullHandleException for a null
// proxy; Ice failures reach the caller unchanged.
template <class ProxyType, class ObserverPrxType, class BaseClass> class ObservableProxyBase : public BaseClass {
public:
    explicit ObservableProxyBase(ProxyType proxy) : m_proxy(std::move(proxy)) {}

    // Attaches the observer by proxy; the sender turns it one-way.
    virtual void registerObserverAsProxy(ObserverPrxType& observer) { m_proxy->registerObserverAsProxy(observer); }
    // Attaches the servant of this identity; the sender calls it back over the connection the call
    // arrives on.
    virtual void registerObserver(const Ice::Identity& identity) { m_proxy->registerObserver(identity); }
    virtual ProxyType proxy() const { return m_proxy; }

protected:
    ProxyType m_proxy;
};

template <class ProxyType, class ObserverPrxType>
using ObservableProxy = ObservableProxyBase<ProxyType, ObserverPrxType, ObservableProxyRoot>;
