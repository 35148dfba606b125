#pragma once

#include "utilities/NullCommunicatorObserver.h"

#include <Ice/Ice.h>
#include <Ice/Instrumentation.h>

#include <set>
#include <string>
#include <vector>

// The rule "the UI thread never waits for a sender", checked: an invocation observer for a
// communicator that names every two-way call the UI thread began and then waited for, synchronous
// or asynchronous (a begin_ whose answer the UI thread then waits for without its event loop).
//
// Ice takes the observer on the calling thread for synchronous and begin_ calls alike and ends it
// on the thread that received the answer, so what tells them apart is the UI thread itself: a call
// is named when, as its answer arrives, the UI thread has begun no other call since, has not
// returned to its event loop since (the dispatcher's aboutToBlock) and waits on a condition, as a
// thread waiting for an answer does (a lock, a loop's poll or a sleep is no such wait). A
// call the UI thread only began goes unnamed: the thread is running on, back in its loop, or at
// its next call by then. Linux only, as the checked builds are.
//
// Cheap where it does not apply: a call begun on any other thread, or while there is no Qt
// application, costs one thread comparison and gets no observer. install sets it only in the
// checked builds (utilities/ThreadChecker.h).
//
// A call named is recorded and written to standard error as "the UI thread waited for the sender:
// ...", unless its operation is one of allowedOperations: those are written once each, as still
// allowed, and not recorded. Threads: any.
//
// Installed by the tests' communicator set-ups (receiver/connection/tests/SenderFixture.h, for the
// fixtures that drive the program's UI-thread roads). Not in the program: its communicator serves
// Ice's metrics facet, whose own observer takes the invocations and gives an application observer
// none of them.
namespace Utilities {

class UiThreadCallObserver : public NullCommunicatorObserver {
public:
    struct Finding {
        std::string operation;
        std::string proxy;
        long long waitedMs;
    };

    // Marks the calls its thread begins while it lives as asked without waiting (a begin_ whose
    // answer a callback takes): they are not watched, so that a wait of the UI thread for
    // something else (a window system's reply) as their answer arrives is not taken for theirs.
    class NotWaiting {
    public:
        NotWaiting();
        ~NotWaiting();
        NotWaiting(const NotWaiting&) = delete;
        NotWaiting& operator=(const NotWaiting&) = delete;

    private:
        bool m_before;
    };

    // Sets data.observer to a new observer when the checked builds ask for it and none is set.
    static void install(Ice::InitializationData& data);

    // The calls named since the last take (allowed ones left out), and forgets them.
    static std::vector<Finding> takeFindings();
    // One line per finding, for a failure message.
    static std::string describe(const std::vector<Finding>& findings);
    // The operations whose waits on the UI thread are still allowed, each for a road named in the
    // source that is being made asynchronous.
    static const std::set<std::string>& allowedOperations();

    Ice::Instrumentation::InvocationObserverPtr
    getInvocationObserver(const Ice::ObjectPrx& proxy, const std::string& operation, const Ice::Context&) override;
};

} // namespace Utilities
