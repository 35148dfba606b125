// An extension library for the extension manager's tests, built in several variants by compile
// definitions. It reports what happens to it as lines printed through the host's logger, so the
// tests watch it through the contract itself.
//
//   TEST_EXTENSION_ID        the library's id (a text)
//   TEST_EXTENSION_VERSIONS  the extension API versions of its classes, one class per version,
//                            as a text of dotted versions separated by spaces
//   TEST_EXTENSION_NO_ENTRY, TEST_EXTENSION_INCOMPLETE, TEST_EXTENSION_UNRESOLVED,
//   TEST_EXTENSION_NO_PROPERTIES   the faults the variant has
//   TEST_EXTENSION_VIDEO     its objects are video clients that take the host's compositor and
//                            answer connect with NotSupported, as a video extension does for a
//                            sender whose stream it cannot take

#include "receiver/extensions/ExtensionFunctions.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/IExtension.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/ISystemInterface.h"
#include "receiver/extensions/ISystemLogger.h"
#include "receiver/extensions/IVideoClient.h"

#include <sstream>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef TEST_EXTENSION_UNRESOLVED
// Never defined anywhere: opening the library with every symbol resolved must fail.
extern "C" int testExtensionSymbolThatDoesNotExist();
EXPORT int testExtensionUseTheMissingSymbol()
{
    return testExtensionSymbolThatDoesNotExist();
}
#endif

namespace {

ISystemInterface* g_system = nullptr;

void report(const std::string& line)
{
    if (g_system != nullptr && g_system->logger()) {
        g_system->logger()->print(line);
    }
}

const std::vector<Version>& versions()
{
    static const std::vector<Version> table = [] {
        std::vector<Version> parsed;
        std::istringstream words(TEST_EXTENSION_VERSIONS);
        for (std::string word; words >> word;) {
            parsed.emplace_back(word);
        }
        return parsed;
    }();
    return table;
}

class TestObject : public ExtensionObject {
public:
    TestObject(IConnection* connection, std::string name) : ExtensionObject(connection), m_name(std::move(name)) {}
    std::string getId() const override { return m_name; }
    unsigned features() override { return 0; }
    unsigned mode() override { return 1; }

private:
    std::string m_name;
};

#ifdef TEST_EXTENSION_VIDEO
// Keeps the compositor it is given, so the host can see which one that was.
class TestVideoObject : public TestObject, public IVideoClient, public IRemoteClient {
public:
    using TestObject::TestObject;
    unsigned features() override { return Features::Video | Features::RemoteClient; }
    unsigned getMode() override { return TakesCompositor; }
    std::shared_ptr<ICompositor> getCompositor() override { return m_compositor; }
    void setCompositor(std::shared_ptr<ICompositor> compositor) override
    {
        report((compositor ? "compositor given to " : "no compositor given to ") + getId());
        m_compositor = std::move(compositor);
    }
    ClientConnectResult connect() override
    {
        report("connect " + getId());
        return ClientConnectResult::NotSupported;
    }
    void disconnect() override { report("disconnect " + getId()); }

private:
    std::shared_ptr<ICompositor> m_compositor;
};

using ConnectionObject = TestVideoObject;
#else
using ConnectionObject = TestObject;
#endif

class TestExtension : public IExtension {
public:
    explicit TestExtension(unsigned index)
        : m_id(std::string(TEST_EXTENSION_ID) + "-" + std::to_string(index)), m_api(versions().at(index))
    {
    }
    ~TestExtension() override { report("destroyed " + m_id); }
    std::string getId() const override { return m_id; }
    Version getVersion() const override { return Version(1, 2, 3, 4); }
    Version getExtensionAPIVersion() const override { return m_api; }
    void initialize(ISystemInterface* system, unsigned modeBits) override
    {
        g_system = system;
        report("initialize " + m_id + " bits=" + std::to_string(modeBits));
    }
    void shutdown() override { report("shutdown " + m_id); }
    std::vector<std::shared_ptr<ExtensionObject>> createComponents(IConnection* connection, unsigned) override
    {
        return {std::make_shared<ConnectionObject>(connection, m_id + "-object")};
    }
    void addProtocolObjects(std::vector<std::shared_ptr<IProtocolObject>>) override {}

private:
    std::string m_id;
    Version m_api;
};

[[maybe_unused]] void destroyExtension(IExtension* extension)
{
    delete extension;
}

[[maybe_unused]] IExtension* createExtension(unsigned index)
{
    return new TestExtension(index);
}

[[maybe_unused]] unsigned extensionCount()
{
    return static_cast<unsigned>(versions().size());
}

[[maybe_unused]] const char* libraryId()
{
    return TEST_EXTENSION_ID;
}

[[maybe_unused]] void createProperties(ISystemInterface* system, unsigned modeBits)
{
    g_system = system;
    report(std::string("properties ") + TEST_EXTENSION_ID + " bits=" + std::to_string(modeBits));
}

} // namespace

#ifndef TEST_EXTENSION_NO_ENTRY
EXPORT void LoadExtension(ExtensionFunctions* functions)
{
    if (functions == nullptr || functions->tableVersion == 0) {
        return;
    }
    functions->destroy = destroyExtension;
    functions->create = createExtension;
    functions->info = extensionCount;
#ifndef TEST_EXTENSION_INCOMPLETE
    functions->id = libraryId;
#endif
#ifndef TEST_EXTENSION_NO_PROPERTIES
    functions->createProperties = createProperties;
#endif
}
#endif
