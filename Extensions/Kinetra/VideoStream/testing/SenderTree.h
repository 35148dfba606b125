#pragma once

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <CursorSourceIce.h>
#include <ExperienceAutomationIce.h>
#include <VideoStreamIce.h>
#include <VideoStreamSourceIce.h>

#include <Ice/Ice.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VideoStreamTesting {

// The calls the sender's objects received, as "object.operation", in order; any thread.
class CallLog {
public:
    void add(const std::string& call);
    std::vector<std::string> calls() const;
    bool holds(const std::string& call) const;
    // Waits at most the time-out for the call to arrive.
    bool waitFor(const std::string& call, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_calls;
};

// The observers registered with one observable object, as the sending side's domain object keeps
// them.
template <class ObserverPrx> class ObserverList : public IObserverInterface<ObserverPrx> {
public:
    void onObserverAdded(ObserverPrx observer) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observers.push_back(observer);
    }
    std::vector<ObserverPrx> observers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_observers;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ObserverPrx> m_observers;
};

// A sender's VideoStream object tree on 127.0.0.1 and a receiver communicator that reaches it
// over one connection. Every proxy the sender hands out names a decoy endpoint instead of the
// sender's own: a listening socket that nobody accepts on, so any attempt to dial what the
// sender names shows as a pending connection there.
//
// Objects: controller "controller" with sources "0" and "1" (identities "source-0" and
// "source-1", one servant) and cursor source "cursor"; the source offers "PipelineControl"
// ("control") and an interface without a feature ("Unknown"); its pipeline "Default"
// ("pipeline") offers "ExperienceControl" ("experience") and "Unknown".
class SenderTree {
public:
    SenderTree();
    ~SenderTree();
    SenderTree(const SenderTree&) = delete;
    SenderTree& operator=(const SenderTree&) = delete;

    // The receiver's proxy of the controller, over the sender's real endpoint.
    VideoStream::VideoStreamControllerPrx controller() const;
    // The receiver's connection to the sender, made on first use; the receiver's callback adapter
    // is attached to it.
    Ice::ConnectionPtr sessionConnection() const;
    // A proxy for the identity naming the decoy endpoint, as the sender hands it out.
    Ice::ObjectPrx offered(const std::string& name) const;
    // Whether anybody connected to the decoy so far.
    bool decoyWasDialled() const;
    // Serves a receiver-side servant on the callback adapter under the name.
    Ice::Identity serveOnReceiver(const Ice::ObjectPtr& servant, const std::string& name) const;

    VideoStream::PipelineConfiguration pipelineConfiguration() const;
    VideoStream::SourceUpdateMap sources() const;

    CallLog log;
    // What the sender's objects were last given.
    std::vector<VideoStream::EncodeConfiguration> lastWishes;
    std::map<std::string, VideoStream::SourceUpdate> offeredSources;
    VideoStream::InterfaceMap controllerInterfaces;

    std::shared_ptr<ObserverList<VideoStream::VideoStreamControllerObserverPrx>> controllerObservers;
    std::shared_ptr<ObserverList<VideoStream::VideoStreamSourceObserverPrx>> sourceObservers;
    std::shared_ptr<ObserverList<VideoStream::EncodePipelineObserverPrx>> pipelineObservers;
    std::shared_ptr<ObserverList<VideoStream::CursorSourceObserverPrx>> cursorObservers;
    std::shared_ptr<ObserverList<VideoStream::ExperienceObserverPrx>> experienceObservers;

private:
    Ice::CommunicatorPtr m_sender;
    Ice::CommunicatorPtr m_receiver;
    Ice::ObjectAdapterPtr m_senderAdapter;
    Ice::ObjectAdapterPtr m_receiverAdapter;
    int m_decoy = -1;
    int m_decoyPort = 0;
};

} // namespace VideoStreamTesting
