#pragma once

// The ordered steps that set up, and later undo, everything one connection needs. Owned by the
// connection; one phase runs at a time (the session sees to it). connect runs the authentication
// steps on the connector thread and never lets a failure of the standard family out (the outcome
// is read by the first set-up step); setupConnection runs the remaining steps on the session's
// connect thread and reconnect both lists on the reconnect thread, each letting the first failure
// out. tearDown undoes the set-up steps, last first, on the thread that destroys the connection;
// each undo catches its own failure.
class IConnectSequence {
public:
    virtual ~IConnectSequence() = default;
    virtual void connect() = 0;
    virtual void setupConnection() = 0;
    virtual void reconnect() = 0;
    virtual void tearDown() = 0;
    // True once the thread running a phase was stopped (a Disconnect, a close, the program's end),
    // from any thread: a step still under way, an extension's connect among them, makes no further
    // call to the sender then, since the one it waits for may be stopped and its connection closed
    // under the call; a call made anyway would open a connection anew and wait its time-out while
    // the stopper waits for the thread. Added last, so the operations before it keep their places;
    // the default never stops.
    virtual bool isStopped() const { return false; }
};
