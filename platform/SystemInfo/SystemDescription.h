#pragma once

// The machine and operating-system facts the system description asks of the platform. Every
// value is read from the kernel's own files and calls; no command is run. Thread-safe; nothing
// throws.

#include <cstdint>
#include <string>

namespace Platform {

// The hardware model name, empty when the platform does not tell.
std::string hardwareModel();
// The firmware's machine UUID, empty when it cannot be read (it often needs privileges).
std::string biosUuid();
// Hardware threads the system reports; 0 when it reports none.
int hardwareThreads();
// The operating system's version; false (and all three 0) when it cannot be had.
bool osVersion(long& major, long& minor, long& patch);
// The system's name for itself as a product ("macOS" there).
std::string osProductName();
// The largest socket buffer the system allows, 0 when it cannot be read.
unsigned maxSocketBuffer();
// The machine's physical memory in bytes, 0 when the system does not tell.
std::uint64_t physicalMemoryBytes();
// Whether every display has its own set of workspaces. This desktop has no such system setting;
// the answer is a process-wide value (false unless set), which start-up or a test sets.
bool screensHaveSeparateSpaces();
void setScreensHaveSeparateSpaces(bool separate);

// The first output of a file: at most 255 bytes read once, with every carriage return and line
// feed removed from its end. Empty when the file cannot be opened.
std::string readFirstOutput(const std::string& path);

} // namespace Platform
