#pragma once

class QObject;

namespace Utilities {

// Marks a handler of a UI-thread object (a session, a view, a window) as running for as long as the
// scope lives, so that a nested event loop the handler runs cannot delete the object under it:
// deleteWhenIdle() deletes at once an object none of whose handlers is on the stack, and otherwise
// lets the outermost of them return first (the object is then deleted with deleteLater from the
// scope's end, so its caller has returned too before it goes).
//
// Threads: UI thread only; the registry has no lock. Scopes of one object nest; the object must
// outlive the scopes taken on it unless it is deleted through deleteWhenIdle.
class HandlerScope {
public:
    explicit HandlerScope(QObject* object);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

    // Whether a handler of object is on the stack.
    static bool isRunning(const QObject* object);
    // Whether a handler of any object is on the stack.
    static bool anyRunning();
    // Deletes object now when none of its handlers is on the stack, else once the outermost has
    // returned. A null object is ignored.
    static void deleteWhenIdle(QObject* object);

private:
    QObject* m_object;
};

} // namespace Utilities
