// The receiver program's entry: fills the settings from every source, answers -version and -help,
// applies the start-up flags, prepares the Ice run time and hands over to the application object.

#include "receiver/shell/AutoLaunchDetectorApplication.h"
#include "receiver/shell/IceProperties.h"
#include "receiver/shell/ProgramEntry.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/shell/ReceiverApplication.h"

#include "receiver/director/UIDirector.h"
#include "receiver/extensionhost/ReceiverSystem.h"
#include "receiver/extensionhost/ReceiverSystemInterfaces.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/ui/receiver/automation/IceAutomationSetup.h"
#include "utilities/GlobalAccessor.h"

#include "utilities/Log/IceMessageLogger.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

#include <pthread.h>

namespace {

bool isTrue(std::string value)
{
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "1" || value == "true";
}

// The file the desktop opened the program with, read as a connection file: outside input.
void detectAutoLaunch(const std::shared_ptr<Receiver::UserProperties>& properties, int argc, char** argv)
{
    if (!isTrue(properties->getPropertyValue("IsAutoLaunchOnMacEnabled"))) {
        LOG_DEBUG("Auto launch detection on Mac is disabled.");
        return;
    }
    // A Qt application takes Qt's options (-platform, -style, ...) out of the arguments it is made
    // over; the detector gets a copy, so that the program's own Qt application still sees them.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    std::string file;
    {
        AutoLaunchDetectorApplication detector(count, arguments.data());
        detector.exec();
        file = detector.autoLaunchFile.toStdString();
    }
    if (!file.empty()) {
        Receiver::parseConnectionFile(properties, file);
    }
}

int start(int argc, char** argv, std::chrono::steady_clock::time_point started)
{
    auto properties = Receiver::initializePropertiesSystem();
    // The extensions' libraries are opened now so that their settings exist, with their defaults,
    // before any source is read. Only the program's own Extensions folder is read, and only files
    // nobody but the user or root could have placed there. The system interface outlives the
    // manager (declared first, released last).
    auto systemInterface = std::make_shared<ReceiverSystemInterfaces>();
    auto extensionManager = Utilities::GlobalAccessor<ExtensionManager>::initialize(
        std::weak_ptr<ISystemInterface>(systemInterface), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client}, true,
        std::vector<std::string>{});
    extensionManager->discoverProperties();
    Receiver::parseProperties(properties, static_cast<std::uint32_t>(argc), argv);
    if (g_logger.isEnabled(Utilities::Log::INFO)) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        LOG_INFO("Primary Properties intialized and parsed in : " << took.count() << "ms");
    }
    if (auto answer = Receiver::printRequest(*properties)) {
        Receiver::displayMessage(*answer);
        return 0;
    }
    Receiver::registerIceAutomation();
    if (auto exitCode = Receiver::handleCommandLineProperties(*properties)) {
        return *exitCode;
    }
    detectAutoLaunch(properties, argc, argv);

    Ice::InitializationData data;
    data.properties = Receiver::initIceProperties(*properties);
    if (isTrue(properties->getPropertyValue("Properties.Network.ParseCommandLine"))) {
        data.properties = Ice::createProperties(argc, argv, data.properties);
    }
    // When the variable is absent Qt turns a left click with Ctrl held into a right click.
    if (isTrue(properties->getPropertyValue("IsSendCtrlLeftMouseClickAsRightMouseClickEnabled"))) {
        unsetenv("QT_MAC_DONT_OVERRIDE_CTRL_LMB");
    } else {
        setenv("QT_MAC_DONT_OVERRIDE_CTRL_LMB", "1", 1);
    }
    data.logger = new Utilities::IceMessageLogger();

    Receiver::ReceiverApplication application;
    application.setDirectorFactory(Receiver::UIDirector::factory());
    application.setReceiverSystemFactory([] { Receiver::ReceiverSystem::create(); });
    return application.main(argc, argv, data);
}

// Interrupts stay pending until the application's interrupt handler takes them: every thread
// inherits this mask from the first one, so no thread that start-up makes (Qt's, Ice's, an
// extension's) receives one and ends the process before the handler exists.
void blockInterrupts()
{
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigaddset(&interrupts, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    blockInterrupts();
    Receiver::prepareMainThread();
    const auto started = std::chrono::steady_clock::now();
    try {
        return start(argc, argv, started);
    } catch (const std::exception& exception) {
        std::cerr << "main: " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << "main: Unhandled Exception." << std::endl;
    }
    return 1;
}
