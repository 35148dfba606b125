#pragma once

namespace Utilities {
namespace Log {

// A message of level L is written when the current level is at least L.
enum Level { FATAL = 1, ERROR = 2, WARN = 3, INFO = 4, DEBUG = 5 };

// How the log file is opened and whether it rolls to one ".old" backup.
enum FileType { NONE = 0, STDERR = 1, OVERWRITE = 2, APPEND = 3, ROLLING = 4 };

// The level word with its separator, padded to one width ("WARN  - ").
const char* levelWord(Level level);

} // namespace Log
} // namespace Utilities
