#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <Ice/Ice.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// Where the outcomes of the one-way calls a sender object makes to one receiver's observer go
// when the caller does not wait for them to be written: a lost or closed connection is reported to
// the connection with recommendation 2, any other failure with 0, as a call the caller had waited
// for would have been. A call's outcome arrives on an Ice client thread, or on the calling thread
// inside the begin_ function when the call was written at once; reports are made under the
// reporter's own mutex, so the caller may hold its locks across begin_.
//
// The owner closes it before its connection may go; outcomes that arrive later are dropped. The
// mutex is recursive: a connection that ends the owner from within its report closes the
// reporter on the reporting thread. Shared by its owner and every callback it made (made with
// std::make_shared only). Any thread.
class ReceiverCallReporter : public std::enable_shared_from_this<ReceiverCallReporter> {
public:
    using End = std::function<void(const Ice::AsyncResultPtr&)>;

    // Throws Utilities::Exception "ReceiverCallReporter needs a valid connection".
    explicit ReceiverCallReporter(ConnectionHolder holder);

    // The callback to hand every begin_ of one operation; end is that operation's end_ function,
    // whose exception is the call's failure. ended, when given, runs once per call: when it has been
    // written to the connection, or after its failure before that has been handled. The callback
    // keeps this reporter.
    Ice::CallbackPtr callback(End end, std::function<void()> ended = {});
    // Reports the failure of a call (as its outcome would be reported).
    void report(const std::exception& failure);
    // From now on nothing is reported. Waits for a report in progress.
    void close();

private:
    std::recursive_mutex m_mutex;
    ConnectionHolder m_holder;
    bool m_open = true;
};
