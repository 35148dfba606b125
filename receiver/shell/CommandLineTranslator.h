#pragma once

#include "Properties/BasicCommandLineTranslator.h"

#include <memory>
#include <string>

namespace Receiver {

// The receiver's option table on the generic translator, plus two rules: Qt's own options (with
// their values) give no entry, being the program's Qt application's to read; a bare argument ending
// ".telvane" names a connection file and becomes the assignment of Properties.ConfigFile. The
// translator remembers the last file it took that way, so that start-up reads it as a connection
// file (with its restrictions) rather than as a file the user named with -config. One thread.
class CommandLineTranslator : public BasicCommandLineTranslator {
public:
    // Registers the options' settings that the system lacks; throws as the base does.
    explicit CommandLineTranslator(std::shared_ptr<Utilities::IProperties> properties);

    std::string translate(std::uint32_t& position, std::uint32_t argc, const char* const* argv) override;

    // The value given to Properties.ConfigFile by the last bare connection-file argument; empty when
    // there was none.
    const std::string& connectionFile() const { return m_connectionFile; }

private:
    std::string m_connectionFile;
};

} // namespace Receiver
