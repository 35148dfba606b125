#include "ReceiverApplication.h"

#include "Application.h"
#include "AutomationControls.h"
#include "DebugControlPanel.h"
#include "Directory.h"
#include "DirectoryException.h"
#include "DirectoryFactory.h"
#include "ErrorHandler.h"
#include "IceThreadHook.h"
#include "LoggingManager.h"
#include "ReceiverProgramInfo.h"
#include "receiver/globals/Globals.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "platform/Ipp/IppImage.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/system/TouchPreference.h"
#include "utilities/CustomEvent.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogCacher.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/QtMsgLogger.h"
#include "utilities/SystemInfo/SystemInfoLog.h"

#include <Ice/Ice.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QSurfaceFormat>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int qInitResources_ApplicationFont();

namespace Receiver {

const QString ReceiverApplication::APPLICATION_FONT = QStringLiteral(":/fonts/DejaVuSans.ttf");

class DisconnectAllEvent : public Utilities::CustomEvent<DisconnectAllEvent> {};
class StopIceEvent : public Utilities::CustomEvent<StopIceEvent> {};
class StopHandlersEvent : public Utilities::CustomEvent<StopHandlersEvent> {};
class StopQtEvent : public Utilities::CustomEvent<StopQtEvent> {};

// Drives the ordered shutdown on a thread of its own.
class ReceiverApplication::TheDestroyer {
public:
    explicit TheDestroyer(ReceiverApplication& application) : m_application(application) {}
    void run() { m_application.runShutdown(); }

private:
    ReceiverApplication& m_application;
};

namespace {

// IceUtil's interrupt callback is a plain function; the application that owns the handler is here.
std::atomic<ReceiverApplication*> s_interruptTarget{nullptr};

// The interrupt's bound watches the ordered end up to the communicator's destruction; what the
// process does after that (static destructors, a sanitizer's leak scan on a loaded machine) is no
// hang. Never freed: the detached watchdog may still look at it while the process exits.
struct InterruptWatch {
    std::mutex mutex;
    std::condition_variable ended;
    bool orderedEndDone = false;
};

InterruptWatch& interruptWatch()
{
    static InterruptWatch* watch = new InterruptWatch;
    return *watch;
}

void markOrderedEnd()
{
    InterruptWatch& watch = interruptWatch();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.orderedEndDone = true;
    }
    watch.ended.notify_all();
}

const std::string BANNER(53, '#');

bool isTrue(std::string value)
{
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "1" || value == "true";
}

// Lines whose text names the method itself, written without the logger's method prefix.
void raw(Utilities::Log::Level level, const std::string& text)
{
    if (g_logger.isEnabled(level)) {
        g_logger.logMessage(std::string(Utilities::Log::levelWord(level)) + text + "\n");
    }
}

void logError(const std::string& text)
{
    raw(Utilities::Log::ERROR, "Receiver::ReceiverApplication::main - " + text);
}

} // namespace

ReceiverApplication::ReceiverApplication()
    : m_certificateStore(std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>()))
{
    // Before the decoders' and the video extension's threads convert their first images.
    Platform::Ipp::ippInit();
}

ReceiverApplication::~ReceiverApplication()
{
    signalExit();
    cleanupShutdownThread();
    shutDownDebugPanel();
    releaseDirector();
    m_qtApplication.reset();
    m_certificateStore.reset();
    ReceiverApplication* self = this;
    s_interruptTarget.compare_exchange_strong(self, nullptr);
    m_ctrlCHandler.reset();
    m_communicator = nullptr;
}

int ReceiverApplication::main(int& argc, char** argv, Ice::InitializationData& data)
{
    const std::string product = ReceiverProgramInfo::Instance()->getProductName().toStdString();
    int status = 0;
    try {
        m_ctrlCHandler.reset();
        m_ctrlCHandler = std::make_unique<IceUtil::CtrlCHandler>();
        s_interruptTarget = this;
        m_ctrlCHandler->setCallback([](int signal) {
            if (ReceiverApplication* target = s_interruptTarget.load()) {
                target->shutdownOnInterruptCallback(signal);
            }
        });
        initLogging();
        m_communicator = createCommunicator(data, m_certificateStore);
        TouchPreference::create(new TouchPreference());
        status = run(argc, argv);
    } catch (const Ice::PluginInitializationException& exception) {
        std::cerr << product << ": IcePluginInitializationException: " << exception.reason << std::endl;
        logError(std::string("IceUtil::IcePluginInitializationException: ") + exception.what());
        status = 1;
    } catch (const IceUtil::Exception& exception) {
        std::cerr << product << ": IceUtil::Exception: " << exception.what() << std::endl;
        logError(std::string("IceUtil::Exception: ") + exception.what());
        status = 1;
    } catch (const std::exception& exception) {
        std::cerr << product << ": std::exception: " << exception.what() << std::endl;
        logError(std::string("std::exception: ") + exception.what());
        status = 1;
    } catch (const std::string& text) {
        std::cerr << product << ": " << text << std::endl;
        logError(text);
        status = 1;
    } catch (const char* text) {
        std::cerr << product << ": " << text << std::endl;
        logError(text);
        status = 1;
    } catch (const EndpointFileException& exception) {
        std::cerr << product << ": " << exception.reason() << std::endl;
        logError(exception.reason());
        status = 1;
    } catch (...) {
        std::cerr << product << ": unknown exception" << std::endl;
        logError("unknown exception");
        status = 1;
    }
    if (m_communicator) {
        if (m_ctrlCHandler) {
            m_ctrlCHandler->setCallback(nullptr);
        }
        s_interruptTarget = nullptr;
        m_ctrlCHandler.reset();
        try {
            m_communicator->destroy();
        } catch (const IceUtil::Exception& exception) {
            std::cerr << product << ": " << exception << std::endl;
            status = 1;
        }
        m_communicator = nullptr;
    }
    markOrderedEnd();
    return status;
}

void ReceiverApplication::shutdownOnInterruptCallback(int signal)
{
    raw(Utilities::Log::DEBUG, "ZQApplication::shutdownOnInterruptCallback, signal: " + std::to_string(signal));
    if (m_interrupts.fetch_add(1) > 0) {
        // A second interrupt: the user insists.
        std::_Exit(1);
    }
    // Whatever the program waits on while it ends (an Ice dispatch, a sender), an interrupt ends
    // it within the bound.
    std::thread([] {
        InterruptWatch& watch = interruptWatch();
        std::unique_lock<std::mutex> lock(watch.mutex);
        if (!watch.ended.wait_for(lock, INTERRUPT_EXIT_BOUND, [&watch] { return watch.orderedEndDone; })) {
            std::_Exit(1);
        }
    }).detach();
    quitOnInterrupt();
}

void ReceiverApplication::quitOnInterrupt()
{
    std::lock_guard<std::mutex> lock(m_interruptMutex);
    m_interrupted = true;
    if (m_qtApplication) {
        // Queued, so that a quit asked for before the loop runs still ends it once it starts.
        QMetaObject::invokeMethod(m_qtApplication.get(), "quit", Qt::QueuedConnection);
    }
}

void ReceiverApplication::initLogging()
{
    LoggingManager::Instance()->initLogging();
    Utilities::Singleton<Utilities::LogCacher>::Instance();
    g_logger.setLoggerCallback([](const char*) {});
    const auto* info = ReceiverProgramInfo::Instance();
    LOG_INFO(BANNER);
    LOG_INFO("#");
    LOG_INFO("# " << info->getProductName() << " " << info->getReceiverVersion()
                  << "    Build Date: " << info->getDateCode());
    LOG_INFO("#");
    LOG_INFO(BANNER);
    qInstallMessageHandler(Utilities::QtMsgLogger::log);
    Utilities::LogHardwareInfo();
    Utilities::LogSoftwareInfo();
    Utilities::Singleton<Utilities::LogCacher>::Instance()->printCache();
    Utilities::Singleton<Utilities::LogCacher>::destroy();
}

Ice::CommunicatorPtr ReceiverApplication::createCommunicator(Ice::InitializationData& data,
                                                             const std::shared_ptr<Security::CertificateStore>& store)
{
    data.threadHook = new IceThreadHook();
    Ice::CommunicatorPtr communicator = Ice::initialize(data);
    try {
        // IceSSL's own peer checks are off: without the verifier every sender would be trusted.
        Security::CertificateVerifier::install(communicator, store);
    } catch (...) {
        communicator->destroy();
        throw;
    }
    return communicator;
}

void ReceiverApplication::initializeCertVerifiers()
{
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Security::CertificateVerifier::install(m_communicator, m_certificateStore);
}

void ReceiverApplication::initializeQWidgetFormat()
{
    QSurfaceFormat format;
    format.setSwapInterval(0);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setVersion(3, 3);
    QSurfaceFormat::setDefaultFormat(format);
}

bool ReceiverApplication::shouldUseHighDPIScaling()
{
    try {
        const auto property = PropertiesGlobalAccessor::PropertiesPtr()->getProperty("EnableHighDPIScaling");
        if (property->getSource() == Utilities::IProperty::DEFAULT) {
            return true;
        }
        return isTrue(property->getValue());
    } catch (const std::exception&) {
        return true;
    }
}

int ReceiverApplication::loadFonts()
{
    // The font is a resource of a static library: asked for by name, it is kept by the linker.
    qInitResources_ApplicationFont();
    const int id = QFontDatabase::addApplicationFont(APPLICATION_FONT);
    if (id < 0) {
        LOG_ERROR("ReceiverApplication::loadFonts - " << APPLICATION_FONT.toStdString()
                                                      << " could not be registered; the system's fonts stand in");
    }
    return id;
}

bool ReceiverApplication::isSplashScreenEnabled() const
{
    const bool enabled = Globals::isShowSplash && !Globals::directoryModeReceiver;
    raw(Utilities::Log::DEBUG,
        std::string("ReceiverApplication::isSplashScreenEnabled - ") + (enabled ? "true" : "false"));
    return enabled;
}

void ReceiverApplication::initReceiverSystem(int sessionCount)
{
    if (!m_directorFactory) {
        throw Utilities::Exception("ReceiverApplication::initReceiverSystem - no UI director factory was set");
    }
    m_director = m_directorFactory(sessionCount, *this, isSplashScreenEnabled(), m_certificateStore);
    if (m_receiverSystemFactory) {
        m_receiverSystemFactory();
    }
}

void ReceiverApplication::releaseDirector()
{
    if (!m_director) {
        return;
    }
    auto* registry = Crestal::CrestalRegistry::instance();
    {
        std::lock_guard<std::recursive_mutex> lock(registry->mutex());
        if (registry->contains(IUiDirector::m_crestalName) &&
            registry->get<IUiDirector>(IUiDirector::m_crestalName) == m_director) {
            registry->remove(IUiDirector::m_crestalName);
        }
    }
    m_director.reset();
}

void ReceiverApplication::writeEndpoint(const std::string& path)
{
    const std::string notWritten = "the automation endpoint file " + path + " was not written: ";
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        raw(Utilities::Log::ERROR, "ReceiverApplication::writeEndpoint File already exists!");
        throw FileAlreadyExistsException(notWritten + "it already exists");
    }
    // The file carries the run's automation secret: it goes only into a folder of this user's that
    // nobody else may enter, is made for this user alone, and a file or link that appears between
    // the check and the open is neither followed nor overwritten.
    const std::string folder = std::filesystem::path(path).parent_path().empty()
                                   ? std::string(".")
                                   : std::filesystem::path(path).parent_path().string();
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) || folderInfo.st_uid != ::geteuid() ||
        (folderInfo.st_mode & 077) != 0) {
        raw(Utilities::Log::ERROR, "ReceiverApplication::writeEndpoint Unable to open file! The folder " + folder +
                                       " must belong to this user and be closed to others (mode 0700)");
        throw UnableToOpenFileException(notWritten + "the folder " + folder +
                                        " must belong to this user and be closed to others (mode 0700)");
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        const bool exists = error == EEXIST;
        raw(Utilities::Log::ERROR, exists ? "ReceiverApplication::writeEndpoint File already exists!"
                                          : "ReceiverApplication::writeEndpoint Unable to open file!");
        if (exists) {
            throw FileAlreadyExistsException(notWritten + "it already exists");
        }
        throw UnableToOpenFileException(notWritten + std::strerror(error));
    }
    const std::string text = AutomationControls::getInstance()->getEndpoint();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != text.size()) {
        // A controller must never read half an endpoint.
        ::unlink(path.c_str());
        raw(Utilities::Log::ERROR,
            "ReceiverApplication::writeEndpoint Unable to open file! The file could not be written");
        throw UnableToOpenFileException(notWritten + "the file could not be written whole");
    }
}

void ReceiverApplication::loadDebugPanel()
{
    try {
        loadDebugControlPanel(QCoreApplication::applicationDirPath().toStdString());
        if (g_controlPanel) {
            g_controlPanel->view("StatsViewer", "-1", "StatsViewer");
        }
    } catch (...) {
        // The panel is a diagnostic aid, not part of the program: whatever it does, start-up goes on.
    }
}

void ReceiverApplication::shutDownDebugPanel()
{
    if (!g_controlPanel) {
        return;
    }
    try {
        g_controlPanel->shutDown();
    } catch (...) {
        // Nor may it keep the program from ending; it is freed all the same.
    }
    g_controlPanel.reset();
}

int ReceiverApplication::execEventLoop(const std::function<int()>& exec)
{
    for (;;) {
        try {
            return exec();
        } catch (const Utilities::ConnectionFailureException& exception) {
            // One connection's failure is not the program's: the loop goes on for the others.
            raw(Utilities::Log::DEBUG, std::string("ReceiverApplication::run ") + exception.what());
        }
    }
}

void ReceiverApplication::destroyRegistry()
{
    // Emptied rather than deleted: a thread that still holds the registry's address (an Ice
    // dispatch after an interrupt) then finds nothing instead of freed memory. Each object is
    // released after its entry has left the map, so its destructor may still use the registry.
    Crestal::CrestalRegistry::instance()->clear();
}

int ReceiverApplication::run(int argc, char** argv)
{
    try {
        IceFacade::Instance()->init(m_communicator, m_certificateStore);
        initializeQWidgetFormat();
        if (shouldUseHighDPIScaling()) {
            QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        }
        {
            std::lock_guard<std::mutex> lock(m_interruptMutex);
            if (!m_qtApplication) {
                // Qt keeps the count by reference: it lives in this object's Qt application's
                // lifetime, as the vector does in the caller's.
                static int qtArgc;
                qtArgc = argc;
                m_qtApplication = std::make_shared<Application>(qtArgc, argv);
            }
            if (m_interrupted) {
                QMetaObject::invokeMethod(m_qtApplication.get(), "quit", Qt::QueuedConnection);
            }
        }
        if (interruptedDuringStart("before the user interface")) {
            return endRun(0, nullptr);
        }
        loadFonts();
        loadDebugPanel();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

        // From the program's folder: a translation in the working directory would be whatever
        // folder the program was started in.
        QTranslator translator;
        translator.load("telvane_" + QLocale::system().name(),
                        QCoreApplication::applicationDirPath() + "/localizations");
        QCoreApplication::installTranslator(&translator);

        if (Globals::directoryModeReceiver) {
            try {
                Directory* directory = DirectoryFactory::Instance().createDirectory();
                if (!Globals::directoryLocations.empty()) {
                    QStringList paths;
                    for (const auto& location : Globals::directoryLocations) {
                        paths << QString::fromStdString(location);
                    }
                    directory->setDirectory(paths);
                }
            } catch (const DirectoryException::SetDirectoryException& exception) {
                raw(Utilities::Log::ERROR, std::string("ReceiverApplication::run ") + exception.what());
                ErrorHandler::instance()->displayAsyncMessage(11, nullptr);
                QCoreApplication::processEvents();
                return 0;
            }
            LOG_DEBUG("Service Mode: Directory");
            initReceiverSystem(0);
            if (!m_director->refreshDirectoryModeHostNames()) {
                releaseDirector();
                return 0;
            }
            m_director->connectAllFromControlPanel();
        } else if (Globals::isEmbeddedReceiver) {
            raw(Utilities::Log::DEBUG, "ReceiverApplication::run - Mode: Embedded");
            initReceiverSystem(0);
        } else {
            raw(Utilities::Log::DEBUG, "ReceiverApplication::run - Mode: Normal");
            initReceiverSystem(1);
        }
        if (interruptedDuringStart("before automation and the main window")) {
            return endRun(0, &translator);
        }

        try {
            AutomationControls::getInstance()->enableReceiverApp(this);
            if (Globals::isWriteEndpointToFile) {
                writeEndpoint(Globals::endpointFilename);
            }
            AutomationControls::getInstance()->wait();
        } catch (...) {
            raw(Utilities::Log::ERROR, "ReceiverApplication::run:");
            throw;
        }

        if (Globals::isGuiEnabled) {
            m_director->showMainUI();
        }
        m_director->activate();
        QGuiApplication::setFallbackSessionManagementEnabled(false);
        raw(Utilities::Log::INFO, "ReceiverApplication::run - ready");
        // The quit an interrupt posted is lost if start-up delivered posted events before the loop
        // (Qt forgets a quit when exec begins): the interrupt itself is looked at here. One that
        // comes after this look posts a quit the loop will find.
        bool interrupted = false;
        {
            std::lock_guard<std::mutex> lock(m_interruptMutex);
            interrupted = m_interrupted;
        }
        const int result = interrupted ? 0 : execEventLoop(&QApplication::exec);
        return endRun(result, &translator);
    } catch (const Utilities::Exception& exception) {
        raw(Utilities::Log::FATAL, std::string("ReceiverApplication::run ") + exception.what());
        cleanupShutdownThread();
        releaseDirector();
        throw;
    } catch (...) {
        raw(Utilities::Log::FATAL, "ReceiverApplication::run");
        cleanupShutdownThread();
        releaseDirector();
        throw;
    }
}

bool ReceiverApplication::interruptedDuringStart(const char* step)
{
    {
        std::lock_guard<std::mutex> lock(m_interruptMutex);
        if (!m_interrupted) {
            return false;
        }
    }
    // The interrupt's bound runs from its arrival: on a loaded machine building the windows alone
    // can take most of it, so what is left of start-up is not done.
    raw(Utilities::Log::INFO, std::string("ReceiverApplication::run - interrupted during start-up, ending ") + step);
    return true;
}

int ReceiverApplication::endRun(int result, QTranslator* translator)
{
    raw(Utilities::Log::DEBUG, "ReceiverApplication::run - cleanup");
    cleanupShutdownThread();
    endAutomation();
    shutDownDebugPanel();
    releaseDirector();
    if (translator) {
        QCoreApplication::removeTranslator(translator);
    }
    raw(Utilities::Log::DEBUG, "ReceiverApplication::run - at end");
    destroyRegistry();
    return result;
}

void ReceiverApplication::exit()
{
    signalExit();
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(m_shutdownMutex);
        started = m_shutdownStarted;
    }
    if (!started && m_qtApplication) {
        // Queued: an exit asked for while the event loop is not running yet (an automation Stop
        // right after Start, before the main thread has entered the loop) would otherwise be lost.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

void ReceiverApplication::stop()
{
    std::lock_guard<std::mutex> lock(m_shutdownMutex);
    if (m_shutdownStarted) {
        raw(Utilities::Log::DEBUG, "ReceiverApplication::stop: shutdown already in progress");
        return;
    }
    m_shutdownStarted = true;
    m_shutdownThread = std::thread([this] { TheDestroyer(*this).run(); });
}

void ReceiverApplication::runShutdown()
{
    if (!postAndWait(new DisconnectAllEvent()) || !postAndWait(new StopIceEvent()) ||
        !postAndWait(new StopHandlersEvent())) {
        return;
    }
    AutomationControls::getInstance()->disableReceiverApp();
    AutomationControls::destroy();
    postAndWait(new StopQtEvent());
}

bool ReceiverApplication::postAndWait(QEvent* event)
{
    std::unique_lock<std::mutex> lock(m_shutdownMutex);
    if (m_loopEnded) {
        delete event;
        return false;
    }
    m_eventHandled = false;
    QCoreApplication::postEvent(this, event);
    m_shutdownHandled.wait(lock, [this] { return m_eventHandled || m_loopEnded; });
    return m_eventHandled;
}

void ReceiverApplication::notifyHandled()
{
    std::lock_guard<std::mutex> lock(m_shutdownMutex);
    m_eventHandled = true;
    m_shutdownHandled.notify_all();
}

void ReceiverApplication::stopIce()
{
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    m_communicator->shutdown();
    // The dispatches still running may need the UI thread to finish, so the UI thread goes back to
    // its loop and another thread waits for them.
    Ice::CommunicatorPtr communicator = m_communicator;
    m_iceWaiter = std::thread([this, communicator] {
        communicator->waitForShutdown();
        notifyHandled();
    });
}

void ReceiverApplication::customEvent(QEvent* event)
{
    const int type = event->type();
    const bool known = type == DisconnectAllEvent::_eventId || type == StopIceEvent::_eventId ||
                       type == StopHandlersEvent::_eventId || type == StopQtEvent::_eventId;
    if (!known) {
        return;
    }
    bool notifyNow = true;
    try {
        if (type == DisconnectAllEvent::_eventId) {
            if (m_director) {
                m_director->disconnectAll();
            }
        } else if (type == StopIceEvent::_eventId) {
            stopIce();
            notifyNow = false;
        } else if (type == StopHandlersEvent::_eventId) {
            if (m_director) {
                m_director->deactivate();
            }
        } else {
            QCoreApplication::quit();
        }
    } catch (...) {
        // The shutdown thread goes on; Application::notify logs what went wrong.
        notifyHandled();
        throw;
    }
    if (notifyNow) {
        notifyHandled();
    }
}

void ReceiverApplication::endAutomation()
{
    // A loop ended by exit() (the controller's Stop, the user closing the window) leaves no
    // shutdown thread to end the automation: it ends here, while the director and the Qt
    // application its objects use are still there. Its end waits for the requests in progress, and
    // those may wait for work handed to this thread, so this thread goes on serving posted events
    // until the end is complete.
    std::atomic<bool> ended{false};
    std::thread ending([&ended] {
        try {
            AutomationControls::getInstance()->disableReceiverApp();
        } catch (...) {
            raw(Utilities::Log::ERROR, "ReceiverApplication::run - the automation could not be disabled");
        }
        AutomationControls::destroy();
        ended = true;
    });
    while (!ended) {
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ending.join();
    QCoreApplication::sendPostedEvents();
}

void ReceiverApplication::cleanupShutdownThread()
{
    {
        std::lock_guard<std::mutex> lock(m_shutdownMutex);
        m_loopEnded = true;
        m_shutdownHandled.notify_all();
    }
    if (m_shutdownThread.joinable()) {
        m_shutdownThread.join();
    }
    if (m_iceWaiter.joinable()) {
        m_iceWaiter.join();
    }
}

} // namespace Receiver
