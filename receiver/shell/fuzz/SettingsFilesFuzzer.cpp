// Start-up over settings files from outside: the input is cut at its first two NUL bytes into the
// administrator's file, the user's settings archive and a connection file that the command line
// names as a bare ".telvane" argument, and start-up reads them as the program does. Afterwards no
// setting that a connection file may not set holds a value from it, and what the table saves
// reads back, in a table that the same administrator's file governs, as the same values (up to
// blanks at either end, which the file format trims), except
// values holding a line break, which are left out of the file; no line of the file reads back as a
// setting the saved value did not name.
#include "StartupScratch.h"

#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/Cxx.h"
#include "utilities/Log/Logger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> sections(const std::string& input, std::size_t count)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (parts.size() + 1 < count) {
        const std::size_t at = input.find('\0', from);
        if (at == std::string::npos) {
            break;
        }
        parts.push_back(input.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(input.substr(from));
    parts.resize(count);
    return parts;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "settings files fuzzer: %s\n", what.c_str());
    std::abort();
}

void checkRefusedSettings(const Receiver::UserProperties& table)
{
    for (const auto& entry : table.properties()) {
        if (Receiver::outsideSourceRefusal(entry.first, table.getRootId()).empty()) {
            continue;
        }
        if (entry.second->getSource() == Utilities::IProperty::USER_CONFIG) {
            fail(entry.first + " took its value from the connection file");
        }
    }
}

void checkSavedReadsBack(Receiver::UserProperties& table, const StartupScratch& scratch)
{
    const std::string path = scratch.write("saved.properties", "");
    if (!table.save(path)) {
        return;
    }
    // The administrator's file is applied at every start before anything else, and what it sets
    // and locks is its own, never the user's to store: a saved file is loaded where that file
    // has been applied again, as in the program.
    Receiver::UserProperties reread;
    reread.parseProperties(
        Receiver::createConfigFileParser(scratch.administratorFile(), Utilities::IProperty::ADMIN_CONFIG));
    if (!reread.load(path)) {
        fail("the saved settings could not be loaded");
    }
    for (const auto& entry : reread.properties()) {
        if (!table.doesPropertyExist(entry.first)) {
            fail(entry.first + " was read back although the saved table has no such setting");
        }
    }
    for (const auto& entry : table.properties()) {
        const auto back = reread.doesPropertyExist(entry.first) ? reread.getProperty(entry.first) : nullptr;
        if (!back) {
            continue;
        }
        const std::string value = entry.second->getValue();
        if (value.find_first_of("\r\n") != std::string::npos) {
            // Left out of the file: nothing in it may have set the setting.
            if (back->getSource() == Utilities::IProperty::COMMANDLINE) {
                fail(entry.first + " holds a line break and yet read back as \"" + back->getValue() + "\"");
            }
            continue;
        }
        // The file's lines are trimmed on reading, so blanks at either end are not kept.
        if (Cxx::trim(back->getValue()) != Cxx::trim(value)) {
            fail(entry.first + " saved as \"" + value + "\" read back as \"" + back->getValue() + "\"");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024) {
        return 0;
    }
    g_logger.setLevel(Utilities::Log::DEBUG);
    const auto parts = sections(std::string(reinterpret_cast<const char*>(data), size), 3);

    StartupScratch scratch;
    scratch.write("telvaneconfig", parts[0]);
    std::ofstream(scratch.archiveFile(), std::ios::binary | std::ios::trunc) << parts[1];
    const std::string connectionFile = scratch.write("sent.telvane", parts[2]);

    auto table = Receiver::initializePropertiesSystem();
    const char* argv[] = {"/bin/telvane", connectionFile.c_str()};
    Receiver::parseProperties(table, 2, argv);
    checkRefusedSettings(*table);
    checkSavedReadsBack(*table, scratch);
    return 0;
}
