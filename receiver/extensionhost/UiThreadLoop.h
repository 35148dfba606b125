#pragma once

#include <atomic>
#include <functional>
#include <memory>

// Whether the application's event loop can still run work, and a blocking hand-over that gives up
// when it cannot. The services' destructors use it: they must take their widgets off the window
// before they return, but a wait on an event loop that has ended would never finish.
//
// Threads: any. The loop counts as ended once the application has emitted aboutToQuit (its exec
// returned), is closing down, or is gone; a loop that ends while a caller waits releases it.
class UiThreadLoop {
public:
    UiThreadLoop() = delete;

    // Starts watching the current application object; cheap when it is already watched.
    static void watch();
    static bool hasEnded();

    // Runs work on the application's thread and returns once it has run: at once on that thread or
    // when no application exists, otherwise posted to the application object. Returns false, without
    // running the work, when the event loop has ended or ends while waiting; the work may then
    // still run later and so must not refer to the caller's frame or object. The work's exception
    // reaches the caller.
    static bool runAndWait(std::function<void()> work);

    // Runs work on the application's thread without waiting: at once on that thread or when no
    // application exists, otherwise posted to the application object (dropped unrun if the loop
    // never dispatches it again).
    static void post(std::function<void()> work);

    // Deletes object on the application's thread and waits for it; when the event loop has ended
    // the caller deletes it, as nothing runs there any more. Exactly one of the two deletes it.
    // For objects whose destruction touches widgets, as a shared_ptr deleter.
    template <class T> static void destroy(T* object)
    {
        auto once = std::make_shared<std::atomic<bool>>(false);
        try {
            if (runAndWait([object, once] {
                    if (!once->exchange(true)) {
                        delete object;
                    }
                })) {
                return;
            }
        } catch (...) {
        }
        if (!once->exchange(true)) {
            delete object;
        }
    }
};
