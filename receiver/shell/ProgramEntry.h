#pragma once

#include "receiver/ui/receiver/UserProperties.h"

#include <optional>
#include <string>

// The program entry's own steps, apart from main so that tests reach them.
namespace Receiver {

// Start-up's first step, on the program's first thread: the cache that holds log lines until
// logging is set up, this thread recorded as the UI thread, and the desktop's automatic window
// tabbing switched off.
void prepareMainThread();

// The text and a newline on standard error, flushed: the only output before a window exists.
void displayMessage(const std::string& text);

// "<product> - <version>    Build Date: <date code>".
std::string versionLine();
// The usage text for the program path.
std::string usageText(const std::string& programPath);

// The answer to -version or -help (version wins), or nothing.
std::optional<std::string> printRequest(const Utilities::IProperties& properties);

// Acts on the start-up flags the properties carry (automation, splash, the properties file,
// directory mode, the obsolete XIM option) by setting Globals. Returns an exit code when start-up
// must end here (automation that cannot be set up), after displayMessage has said why.
std::optional<int> handleCommandLineProperties(const Utilities::IProperties& properties);

// The double-quoted words of a -directory value, in order.
std::vector<std::string> quotedWords(const std::string& value);

} // namespace Receiver
