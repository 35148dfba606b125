// The receiver's command line from outside (a desktop link, a script, another program): the input
// is cut at NUL bytes into arguments after the program path, and start-up reads them with the
// receiver's option table as the program does. A bare ".telvane" argument names a connection file,
// so its restrictions must hold: no refused setting takes a value from such a file, and an
// argument that is an option's parameter is never mistaken for one.
#include "StartupScratch.h"

#include "receiver/shell/CommandLineTranslator.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "Properties/CommandLineParser.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/Logger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "command line fuzzer: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16 * 1024) {
        return 0;
    }
    g_logger.setLevel(Utilities::Log::DEBUG);
    StartupScratch scratch;
    // An argument "@sent.telvane" stands for a connection file of the scratch folder that holds a
    // refused setting.
    const std::string sent =
        scratch.write("sent.telvane", "Telvane.Log.Filename=/tmp/elsewhere.log\nTelvane.Network.Port=5001\n");

    std::vector<std::string> arguments{"/bin/telvane"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    // A file the user names with -config or an assignment of Properties.ConfigFile is read
    // without the connection file's restrictions.
    bool userNamedFile = false;
    std::vector<const char*> argv;
    for (auto& argument : arguments) {
        if (argument == "@sent.telvane") {
            argument = sent;
        }
        userNamedFile = userNamedFile || argument == "-config" || argument.find("ConfigFile") != std::string::npos;
        argv.push_back(argument.c_str());
    }

    // The option table alone, as the translator gives entries.
    {
        auto table = std::make_shared<Receiver::UserProperties>();
        auto translator = std::make_shared<Receiver::CommandLineTranslator>(table);
        CommandLineParser parser(static_cast<std::uint32_t>(argv.size()), argv.data(), translator);
        while (parser.continueParsing()) {
            parser.parseNext();
        }
    }
    PropertiesGlobalAccessor::ClearInstance();

    // The whole start-up.
    auto table = Receiver::initializePropertiesSystem();
    Receiver::parseProperties(table, static_cast<std::uint32_t>(argv.size()), argv.data());
    const std::string logName = table->getRootId() + ".Log.Filename";
    const auto logFile = table->doesPropertyExist(logName) ? table->getProperty(logName) : nullptr;
    if (!userNamedFile && logFile && logFile->getValue() == "/tmp/elsewhere.log" &&
        logFile->getSource() == Utilities::IProperty::USER_CONFIG) {
        fail("a connection file set Log.Filename");
    }
    return 0;
}
