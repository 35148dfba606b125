#pragma once

// The ordered steps that set up, and later undo, everything one connection needs, as the
// connection itself drives them: it undoes them when it ends. Owned by the connection; called on
// the thread that destroys the connection. tearDown never throws: each undo catches its own
// failure.
class IConnectSequence {
public:
    virtual ~IConnectSequence() = default;
    virtual void tearDown() = 0;
};
