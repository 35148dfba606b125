#pragma once

#include "IReceiverApplication.h"
#include "receiver/director/contract/IUiDirector.h"

#include <Ice/Communicator.h>
#include <IceUtil/CtrlCHandler.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class QTranslator;

namespace Security {
class CertificateStore;
}

namespace Receiver {

class Application;

// Thrown by writeEndpoint, outside the program's exception family; each carries the reason the
// endpoint file was not written, which main's guard prints on the terminal, since a controller
// started from a shell sees no log.
class EndpointFileException {
public:
    explicit EndpointFileException(std::string reason) : m_reason(std::move(reason)) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};
class FileAlreadyExistsException : public EndpointFileException {
public:
    using EndpointFileException::EndpointFileException;
};
class UnableToOpenFileException : public EndpointFileException {
public:
    using EndpointFileException::EndpointFileException;
};

// The application object: logging set-up, the communicator with the program's certificate
// verifier, the Qt application and its event loop, the mode, and the ordered shutdown.
//
// Shutdown: stop() starts TheDestroyer, which posts four events to this object one after the
// other and waits for the UI thread to finish each: disconnect every session, stop Ice, stop the
// handlers, quit the loop. Stopping Ice never blocks the UI thread: the UI thread shuts the
// communicator down and a helper thread waits for the dispatches still running, so a dispatch that
// waits on the UI thread can finish. When the event loop has ended before the shutdown is through
// (an interrupt), the shutdown thread stops waiting; run joins it before returning.
//
// Interrupts (SIGINT, SIGTERM, SIGHUP) end the event loop directly. One that arrives before the
// loop runs keeps the loop from starting. From the first interrupt on the program has
// INTERRUPT_EXIT_BOUND to reach the end of main (the communicator destroyed), after which it
// exits with status 1; a second interrupt ends it at once.
//
// Threads: main, run, customEvent, exit and the destructor on the main (UI) thread; stop on any.
class ReceiverApplication : public IReceiverApplication {
    Q_OBJECT
public:
    // Generous: an ordered end on a loaded machine (a sanitizer build among other programs) takes
    // seconds; a user who does not want to wait interrupts again.
    static constexpr std::chrono::seconds INTERRUPT_EXIT_BOUND{30};
    // The resource of the application's typeface.
    static const QString APPLICATION_FONT;

    ReceiverApplication();
    ~ReceiverApplication() override;

    int main(int& argc, char** argv, Ice::InitializationData& data) override;
    int run(int argc, char** argv) override;
    IUiDirector* getDirector() override { return m_director.get(); }
    void stop() override;

    // The UI director's factory (receiver/director UIDirector::factory in the program); set before main.
    void setDirectorFactory(IUiDirector::Factory factory) { m_directorFactory = std::move(factory); }
    // What makes the receiver system (the extensions' host); nothing until it is set.
    void setReceiverSystemFactory(std::function<void()> factory) { m_receiverSystemFactory = std::move(factory); }

    const std::shared_ptr<Security::CertificateStore>& certificateStore() const { return m_certificateStore; }
    Ice::CommunicatorPtr communicator() const { return m_communicator; }

    // The communicator of data with the program's thread hook and, before anything can connect, the
    // certificate verifier over store; throws as Ice::initialize and initializeCertVerifiers do.
    static Ice::CommunicatorPtr createCommunicator(Ice::InitializationData& data,
                                                   const std::shared_ptr<Security::CertificateStore>& store);
    // Installs the program's certificate verifier on the communicator's IceSSL plug-in; throws
    // when there is none (IceSSL's own peer checks are off, so TLS without it would trust anyone).
    void initializeCertVerifiers();
    // Writes the automation endpoint to path; never overwrites a file.
    void writeEndpoint(const std::string& path);
    bool isSplashScreenEnabled() const;
    void initReceiverSystem(int sessionCount);
    // Drops the application's reference and the registry's entry of its director.
    void releaseDirector();
    // The optional debug panel from the program's folder, with its statistics view open; never
    // throws, and without the panel's library does nothing.
    static void loadDebugPanel();
    // Shuts a loaded debug panel down and frees it; never throws.
    static void shutDownDebugPanel();
    // Runs exec, the event loop, until it returns; a connection failure that escapes it is logged
    // and the loop entered again. Anything else goes to the caller.
    static int execEventLoop(const std::function<int()>& exec);
    // Releases every object of the process-wide registry (the UI director, the receiver system,
    // the touch preference, what extensions registered), in the registry's order.
    static void destroyRegistry();
    // True, with a log line naming the step, once an interrupt has come: start-up then stops there.
    bool interruptedDuringStart(const char* step);
    // The end of run, however far start-up came: the objects it made are let go in order.
    int endRun(int result, QTranslator* translator);
    static void initializeQWidgetFormat();
    static bool shouldUseHighDPIScaling();
    // Registers the application's typeface (APPLICATION_FONT, compiled in; the family the style
    // sheets name) with Qt; the font's id, or -1 with an ERROR line when Qt refuses it. Needs the
    // Qt application.
    static int loadFonts();
    static void initLogging();

public slots:
    void exit() override;

protected:
    void customEvent(QEvent* event) override;

private:
    class TheDestroyer;

    void shutdownOnInterruptCallback(int signal);
    // Posts a queued quit when the Qt application exists; else the loop is kept from starting.
    void quitOnInterrupt();
    void runShutdown();
    // Posts one shutdown event and waits until the UI thread has handled it or the loop has ended;
    // false in the second case.
    bool postAndWait(QEvent* event);
    void notifyHandled();
    void stopIce();
    // Disables and destroys the automation controls when the shutdown thread has not.
    void endAutomation();
    void cleanupShutdownThread();

    Ice::CommunicatorPtr m_communicator;
    std::unique_ptr<IceUtil::CtrlCHandler> m_ctrlCHandler;
    std::shared_ptr<Security::CertificateStore> m_certificateStore;
    std::shared_ptr<Application> m_qtApplication;
    std::shared_ptr<IUiDirector> m_director;
    IUiDirector::Factory m_directorFactory;
    std::function<void()> m_receiverSystemFactory;

    std::mutex m_shutdownMutex;
    std::condition_variable m_shutdownHandled;
    bool m_shutdownStarted = false;
    bool m_eventHandled = false;
    bool m_loopEnded = false;
    std::thread m_shutdownThread;
    std::thread m_iceWaiter;

    std::mutex m_interruptMutex;
    bool m_interrupted = false;
    std::atomic<int> m_interrupts{0};
};

} // namespace Receiver
