#include "KnownSendersFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Security {

namespace {

// Closes the descriptor on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string octal(mode_t mode)
{
    std::ostringstream text;
    text << "0" << std::oct << (mode & 07777);
    return text.str();
}

// The owner and the write bits of what status describes; what is named is "the file ..." or
// "the folder ...".
bool ownedAndClosed(const struct stat& status, const std::string& what, std::string& reason)
{
    if (status.st_uid != ::geteuid()) {
        reason =
            what + " belongs to user " + std::to_string(status.st_uid) + ", not to user " + std::to_string(::geteuid());
        return false;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason =
            "others can write to " + what + " (mode " + octal(status.st_mode) + "; neither group nor others may write)";
        return false;
    }
    return true;
}

// Opens the file without following a symbolic link; -1 with errno when it cannot be opened.
int openNoFollow(const std::string& path, int flags)
{
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
}

bool checkOpenedFile(int fd, const std::string& path, bool checkSize, std::string& reason)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = "the file " + path + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "the file " + path + " is not a regular file";
        return false;
    }
    if (!ownedAndClosed(status, "the file " + path, reason)) {
        return false;
    }
    if (checkSize && status.st_size > KnownSendersFile::kMaxSize) {
        reason = "the file " + path + " holds " + std::to_string(status.st_size) + " bytes, more than the limit of " +
                 std::to_string(KnownSendersFile::kMaxSize);
        return false;
    }
    return true;
}

std::string openFailure(const std::string& path, int error)
{
    if (error == ELOOP) {
        return "the file " + path + " is a symbolic link";
    }
    return "the file " + path + " cannot be opened: " + std::strerror(error);
}

} // namespace

KnownSendersFile::KnownSendersFile()
{
    // QSettings tells where its user-scope files live only through a settings object; the
    // organisation-wide one names that folder without reading the known senders themselves.
    const QSettings organisation(QSettings::NativeFormat, QSettings::UserScope, "Tavix");
    m_path = (QFileInfo(organisation.fileName()).absolutePath() + "/Tavix/KnownSenders.conf").toStdString();
}

KnownSendersFile::KnownSendersFile(std::string path) : m_path(std::move(path)) {}

std::string KnownSendersFile::folder() const
{
    return QFileInfo(QString::fromStdString(m_path)).absolutePath().toStdString();
}

bool KnownSendersFile::folderIsSafe(std::string& reason) const
{
    struct stat status {};
    if (::stat(folder().c_str(), &status) != 0) {
        reason = "the folder " + folder() + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        reason = folder() + " is not a folder";
        return false;
    }
    return ownedAndClosed(status, "the folder " + folder(), reason);
}

bool KnownSendersFile::mayRead(std::string& reason) const
{
    struct stat status {};
    if (::stat(folder().c_str(), &status) != 0 && errno == ENOENT) {
        return true;
    }
    if (!folderIsSafe(reason)) {
        return false;
    }
    const Descriptor file(openNoFollow(m_path, O_RDONLY));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return true;
        }
        reason = openFailure(m_path, errno);
        return false;
    }
    return checkOpenedFile(file.get(), m_path, true, reason);
}

bool KnownSendersFile::prepareForWriting(std::string& reason) const
{
    const std::string where = folder();
    struct stat status {};
    if (::stat(where.c_str(), &status) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(QString::fromStdString(where)).absolutePath());
        if (::mkdir(where.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "the folder " + where + " cannot be created: " + std::strerror(errno);
            return false;
        }
    }
    if (!folderIsSafe(reason)) {
        return false;
    }
    // Created here so that it is private from the first write on: QSettings keeps the
    // permissions of the file it replaces.
    {
        const Descriptor created(openNoFollow(m_path, O_WRONLY | O_CREAT | O_EXCL));
    }
    const Descriptor file(openNoFollow(m_path, O_RDONLY));
    if (file.get() < 0) {
        reason = openFailure(m_path, errno);
        return false;
    }
    return checkOpenedFile(file.get(), m_path, false, reason);
}

void KnownSendersFile::restrictAccess() const
{
    const Descriptor file(openNoFollow(m_path, O_RDONLY));
    struct stat status {};
    if (file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 077) != 0) {
        ::fchmod(file.get(), status.st_mode & 0700);
    }
}

} // namespace Security
