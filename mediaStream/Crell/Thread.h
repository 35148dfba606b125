#pragma once

#include <memory>
#include <string>

namespace Crell {

class ICrellLogObserver;

// A named, detached thread with its own log file ("<name>.txt") and its own error report. The
// body runs from construction until it returns; whatever it throws becomes the thread's error
// message, a line in its log and a report on standard output. The owner calls waitFinished()
// before destroying the object. Names are unique among running threads.
class Thread {
public:
    enum Priority {
        PriorityIdle = 0,
        PriorityLowest,
        PriorityBelowNormal,
        PriorityNormal,
        PriorityAboveNormal,
        PriorityHighest,
        PriorityTimeCritical
    };

    typedef void (*Body)(void*);

    // Returns once the new thread has registered itself. Failures are thrown as text.
    Thread(const std::string& name, Body body, void* argument);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    const std::string& getName() const { return m_name; }
    bool isRunning() const;
    std::string getErrorMessage() const;
    // Returns once the body has returned; any number of threads may wait.
    void waitFinished();

    // Stored only: this platform's scheduler is left alone.
    void setPriority(Priority priority);
    Priority getPriority() const;
    void setAffinityMask(unsigned long mask);
    void showMessageBoxOnError(bool flag);

    static void sleep(unsigned long ms);
    static void microSleep(unsigned long us);
    static void setProcessAffinityMask(unsigned long mask);

    // A line in the calling thread's log (or "NonThread.txt" for other threads); plogf also prints
    // it on standard output.
    static void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void plogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void setNoLogFlush();

    static void attach(ICrellLogObserver* observer);
    static void detach(ICrellLogObserver* observer);
    static void enableCrellLog();
    static void disableCrellLog();

    struct State;

private:
    std::string m_name;
    // Shared with the running body, which may still be leaving when the owner destroys this.
    std::shared_ptr<State> m_state;
};

} // namespace Crell
