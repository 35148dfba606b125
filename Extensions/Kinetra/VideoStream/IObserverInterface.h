#pragma once

// The sending side's domain object behind an observable servant: it keeps and calls its
// observers. Called on the Ice server thread that dispatched the registration.
template <class ObserverPrxType> class IObserverInterface {
public:
    virtual ~IObserverInterface() = default;
    // A one-way proxy of the observer to call from now on.
    virtual void onObserverAdded(ObserverPrxType observer) = 0;
};
