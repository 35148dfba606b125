// The Linux backend: DMI values from /sys, limits from /proc, the kernel version from uname.
#include "SystemDescription.h"

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/utsname.h>
#include <unistd.h>

namespace Platform {

namespace {
constexpr std::size_t kMaxOutput = 255;
}

// The length from fread builds the string, so the buffer needs no terminator. A failed read yields
// 0 bytes and thus an empty string, the same answer as for a file that cannot be opened.
std::string readFirstOutput(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::string();
    }
    char buffer[kMaxOutput];
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer), file);
    std::fclose(file);
    std::string text(buffer, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::uint64_t physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Both factors are widened before multiplying: 4194304 pages of 4096 bytes make 17179869184,
    // which would not fit in 32 bits.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string hardwareModel()
{
    return readFirstOutput("/sys/class/dmi/id/product_name");
}

std::string biosUuid()
{
    return readFirstOutput("/sys/class/dmi/id/product_uuid");
}

int hardwareThreads()
{
    return static_cast<int>(std::thread::hardware_concurrency());
}

bool osVersion(long& major, long& minor, long& patch)
{
    major = minor = patch = 0;
    struct utsname name;
    if (::uname(&name) != 0) {
        return false;
    }
    // The release reads "6.1.0-18-amd64": numbers up to the first character that is not part
    // of one.
    char* cursor = name.release;
    long* parts[] = {&major, &minor, &patch};
    // For "6.1.0-18-amd64" the passes store 6, 1 and 0, and the '-' ends the third number. For
    // "6.8-rc1" the loop stops after 8 and patch keeps the 0 set at the start.
    for (long* part : parts) {
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        if (end == cursor) {
            break;
        }
        *part = value;
        if (*end != '.') {
            break;
        }
        cursor = end + 1;
    }
    return true;
}

std::string osProductName()
{
    return "Linux";
}

unsigned maxSocketBuffer()
{
    const std::string text = readFirstOutput("/proc/sys/net/core/rmem_max");
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Text without leading digits leaves end at the start. The upper bound is checked before
    // narrowing, so a value too large for 32 bits gives 0 and not a truncated number.
    if (text.empty() || end == text.c_str() || value > 0xFFFFFFFFul) {
        return 0;
    }
    return static_cast<unsigned>(value);
}

namespace {
// Atomic, so one thread may set it while others read it without a lock.
std::atomic<bool> g_separateSpaces{false};
}

bool screensHaveSeparateSpaces()
{
    return g_separateSpaces;
}

void setScreensHaveSeparateSpaces(bool separate)
{
    g_separateSpaces = separate;
}

} // namespace Platform
