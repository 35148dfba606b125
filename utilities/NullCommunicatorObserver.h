#pragma once

#include <Ice/Ice.h>
#include <Ice/Instrumentation.h>

#include <string>

namespace Utilities {

// A communicator observer that observes nothing: each call answers no observer. A class that
// watches one kind of event (a dispatch, an invocation, a connection) derives from it and
// overrides that kind alone. Threads: any, as Ice calls it.
class NullCommunicatorObserver : public Ice::Instrumentation::CommunicatorObserver {
public:
    Ice::Instrumentation::ObserverPtr getConnectionEstablishmentObserver(const Ice::EndpointPtr&,
                                                                         const std::string&) override
    {
        return nullptr;
    }
    Ice::Instrumentation::ObserverPtr getEndpointLookupObserver(const Ice::EndpointPtr&) override { return nullptr; }
    Ice::Instrumentation::ConnectionObserverPtr
    getConnectionObserver(const Ice::ConnectionInfoPtr&, const Ice::EndpointPtr&, Ice::Instrumentation::ConnectionState,
                          const Ice::Instrumentation::ConnectionObserverPtr&) override
    {
        return nullptr;
    }
    Ice::Instrumentation::ThreadObserverPtr getThreadObserver(const std::string&, const std::string&,
                                                              Ice::Instrumentation::ThreadState,
                                                              const Ice::Instrumentation::ThreadObserverPtr&) override
    {
        return nullptr;
    }
    Ice::Instrumentation::InvocationObserverPtr getInvocationObserver(const Ice::ObjectPrx&, const std::string&,
                                                                      const Ice::Context&) override
    {
        return nullptr;
    }
    Ice::Instrumentation::DispatchObserverPtr getDispatchObserver(const Ice::Current&, Ice::Int) override
    {
        return nullptr;
    }
    void setObserverUpdater(const Ice::Instrumentation::ObserverUpdaterPtr&) override {}
};

} // namespace Utilities
