#include "Application.h"

#include "receiver/globals/Globals.h"

#include "utilities/Cxx.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <exception>
#include <sstream>

namespace Receiver {

namespace {

// These lines name the method in their text, not as a prefix.
void errorLine(const std::string& text)
{
    if (g_logger.isEnabled(Utilities::Log::ERROR)) {
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::ERROR)) + text + "\n");
    }
}

std::string printed(const IceUtil::Exception& exception)
{
    std::wostringstream stream;
    stream << exception;
    return Cxx::wStringToString(stream.str());
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    Globals::APPLICATION_PATH = QCoreApplication::applicationDirPath().toStdString();
    installNativeEventFilter(this);
}

Application::~Application()
{
    removeNativeEventFilter(this);
}

bool Application::nativeEventFilter(const QByteArray&, void*, long*)
{
    return false;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const IceUtil::Exception& exception) {
        errorLine("Application::notify : Ice::Exception : " + printed(exception));
    } catch (const Utilities::Exception& exception) {
        errorLine(std::string("Application::notify : Utilities::Exception : ") + exception.what());
    } catch (const std::exception& exception) {
        errorLine(std::string("Application::notify : std::exception : ") + exception.what());
    } catch (...) {
        errorLine("Application::notify : Unknown Error");
    }
    return false;
}

} // namespace Receiver
