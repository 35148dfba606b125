#pragma once

#include "IObserverInterface.h"

#include "utilities/Exception.h"

#include <Ice/Connection.h>
#include <Ice/Current.h>
#include <Ice/Proxy.h>
#include <IceUtil/Exception.h>

#include <memory>
#include <utility>

// The sending side's implementation of VideoStream::Observable for its servants (BaseClass is
// the Slice servant class of the observable interface). Registered observers are made one-way
// and handed to the domain object, which keeps them; the servant keeps no list. Runs on Ice
// server threads.
template <class BaseClass, class ObserverPrxType> class IObservable : public BaseClass {
public:
    explicit IObservable(std::shared_ptr<IObserverInterface<ObserverPrxType>> observed)
        : m_observed(std::move(observed))
    {
    }

    // Throws Utilities::Exception "...registerObserverAsProxy - Failed to register proxy: null
    // object." for a null proxy.
    void registerObserverAsProxy(const Ice::ObjectPrx& observer, const Ice::Current& = Ice::emptyCurrent) override
    {
        if (!observer) {
            throw Utilities::Exception("IObservable::registerObserverAsProxy - Failed to register proxy: null object.");
        }
        m_observed->onObserverAdded(ObserverPrxType::uncheckedCast(observer->ice_oneway()));
    }

    // The observer is reached back over the connection the registration arrived on, without
    // dialling the receiver. A call without a connection (in-process) throws
    // IceUtil::NullHandleException.
    void registerObserver(const Ice::Identity& identity, const Ice::Current& current = Ice::emptyCurrent) override
    {
        if (!current.con) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        registerObserverAsProxy(current.con->createProxy(identity), Ice::emptyCurrent);
    }

protected:
    std::shared_ptr<IObserverInterface<ObserverPrxType>> m_observed;
};
