#include "tests/WholeRoad/testing/KinetraServiceLibrary.h"

#include "receiver/extensions/ExtensionMode.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IExtension.h"
#include "utilities/Exception.h"
#include "utilities/LibraryLoader/LibraryLoader.h"
#include "utilities/LibraryLoader/NullLibraryAuthenticator.h"

namespace WholeRoad {

namespace {

constexpr unsigned kSendingSide = static_cast<unsigned>(ExtensionMode::Service);

} // namespace

KinetraServiceLibrary::KinetraServiceLibrary(const std::string& path, ISystemInterface* system) : m_system(system)
{
    // The test names the file it built; nobody else can have placed it.
    m_library = std::make_shared<Utilities::LibraryLoader>(path, std::make_shared<NullLibraryAuthenticator>());
    const auto load = m_library->getFunction<LoadExtensionFunction>("LoadExtension");
    m_functions.tableVersion = 1;
    load(&m_functions);
    if (m_functions.create == nullptr || m_functions.destroy == nullptr || m_functions.info == nullptr ||
        m_functions.id == nullptr) {
        throw Utilities::Exception("KinetraServiceLibrary - " + path + " left its table incomplete");
    }
    if (m_functions.info() < 1) {
        throw Utilities::Exception("KinetraServiceLibrary - " + path + " offers no extension");
    }
    // The extension registers the library's settings itself when it is initialised, once its log
    // reaches the host's: the component plug-ins it then loads are reported there.
    const auto library = m_library;
    const auto destroy = m_functions.destroy;
    IExtension* made = m_functions.create(0);
    if (made == nullptr) {
        throw Utilities::Exception("KinetraServiceLibrary - " + path + " made no extension");
    }
    m_extension = std::shared_ptr<IExtension>(made, [library, destroy](IExtension* extension) { destroy(extension); });
    m_extension->initialize(m_system, kSendingSide);
}

KinetraServiceLibrary::~KinetraServiceLibrary()
{
    if (m_extension) {
        m_extension->shutdown();
    }
    m_extension.reset();
}

std::vector<std::shared_ptr<ExtensionObject>> KinetraServiceLibrary::createServices(IConnection* connection)
{
    std::vector<std::shared_ptr<ExtensionObject>> services;
    const auto library = m_library;
    for (std::shared_ptr<ExtensionObject>& object : m_extension->createComponents(connection, kSendingSide)) {
        // The object's code lives in the library: it stays open while the object does.
        services.emplace_back(object.get(), [library, object](ExtensionObject*) mutable { object.reset(); });
    }
    return services;
}

std::string KinetraServiceLibrary::id() const
{
    return m_functions.id();
}

std::string KinetraServiceLibrary::extensionId() const
{
    return m_extension->getId();
}

} // namespace WholeRoad
