#pragma once

namespace Utilities {

class SystemHardwareInfo;
class MacSystemSoftwareInfo;

// The description of the machine and the operating system written into the log right after its
// banner. Each line is a raw INFO line ("INFO  - " and a padded label), written only when g_logger's
// level admits INFO. Machine identifiers (serial number, firmware UUID, host name) appear in clear
// only when the level admits DEBUG; at the usual levels they are masked (Log::maskIdentifier).
// A Utilities::Exception ends the description with one ERROR line; the lines written stay.
void LogHardwareInfo();
void LogHardwareInfo(const SystemHardwareInfo& info);
void LogSoftwareInfo();
void LogSoftwareInfo(const MacSystemSoftwareInfo& info);

} // namespace Utilities
