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
};
