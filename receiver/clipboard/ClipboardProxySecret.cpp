/*
 * Writes a fresh random text into a newly created file and later compares offered texts with it.
 * The constructor makes the secret, checks the folder and creates the file, in that order; the
 * destructor removes the file and wipes the memory. No destructor runs for a constructor that
 * throws, so the failure paths from the open onwards wipe the secret themselves.
 */
#include "receiver/clipboard/ClipboardProxySecret.h"

#include "utilities/Exception.h"
#include "utilities/Random/CxxRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvClipboard {
namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\": " + std::strerror(errno);
}

// The folder exists (made here when missing), is a real folder of this user and is closed to
// everyone else.
void checkFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Utilities::Exception(systemError("clipboard proxy: cannot create the folder", folder));
    }
    struct stat info {};
    // lstat() looks at a link itself, where stat() would follow it and report the target.
    if (::lstat(folder.c_str(), &info) != 0) {
        throw Utilities::Exception(systemError("clipboard proxy: cannot inspect the folder", folder));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw Utilities::Exception("clipboard proxy: \"" + folder + "\" is not a folder (or is a symbolic link)");
    }
    if (info.st_uid != ::geteuid()) {
        throw Utilities::Exception("clipboard proxy: the folder \"" + folder + "\" belongs to another user");
    }
    // Tests the group and other bits: 0700 & 077 is 0 and passes, 0750 & 077 is 050 and is
    // refused.
    if ((info.st_mode & 077) != 0) {
        throw Utilities::Exception("clipboard proxy: the folder \"" + folder + "\" is open to other users");
    }
}

// 32 bytes straight from the system's random device, as hexadecimal digits.
std::string makeSecret()
{
    std::random_device device("/dev/urandom");
    std::ostringstream text;
    for (int i = 0; i < 8; ++i) {
        // The width holds for one insertion only, so it is set on each pass. A draw of 0x1f
        // becomes "0000001f"; unpadded, the text could fall short of 8 * 8 = 64 digits.
        text << std::hex << std::setw(8) << std::setfill('0') << static_cast<std::uint32_t>(device());
    }
    return text.str();
}

} // namespace

ClipboardProxySecret::ClipboardProxySecret(const std::string& folder, const std::string& name)
    : m_path(folder + "/" + name), m_secret(makeSecret())
{
    checkFolder(folder);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // The message is built before the wipe because it reads errno, which later calls may
        // change. Nothing is unlinked here: a file that already had this name was not made by this
        // object.
        const std::string error = systemError("clipboard proxy: cannot create the secret file", m_path);
        Cxx::wipe(m_secret);
        throw Utilities::Exception(error);
    }
    const ssize_t written = ::write(fd, m_secret.data(), m_secret.size());
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(m_secret.size()) || !closed) {
        ::unlink(m_path.c_str());
        Cxx::wipe(m_secret);
        throw Utilities::Exception("clipboard proxy: cannot write the secret file \"" + m_path + "\"");
    }
}

ClipboardProxySecret::~ClipboardProxySecret()
{
    ::unlink(m_path.c_str());
    Cxx::wipe(m_secret);
}

bool ClipboardProxySecret::matches(const std::string& offered) const
{
    // The length is no secret (always 64); the bytes are compared without an early exit.
    if (m_secret.empty() || offered.size() != m_secret.size()) {
        return false;
    }
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < m_secret.size(); ++i) {
        // Differing bits pile up and stay set: 'a' ^ 'c' gives 0x02, so the result is 0 only when
        // all bytes agree.
        difference = difference | static_cast<unsigned char>(m_secret[i] ^ offered[i]);
    }
    return difference == 0;
}

std::string ClipboardProxySecret::defaultFolder()
{
    return (std::filesystem::temp_directory_path() / ("telvane-clipboard-" + std::to_string(::geteuid()))).string();
}

} // namespace OrvClipboard
