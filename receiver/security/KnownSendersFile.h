#pragma once

#include <cstdint>
#include <string>

namespace Security {

// Where the known-senders settings live on disk, and whether that file may be trusted. The file
// decides which senders are admitted without asking, so it is read only when nobody else could
// have put it there: the file and its folder belong to this user and nobody else can write to
// them, the file is a regular file reached without a symbolic link, and it is no larger than
// kMaxSize. It is written only under the same conditions, with access for this user alone.
//
// Not thread-safe; the store calls it under its lock. Never throws.
class KnownSendersFile {
public:
    // Larger than any honest store (a few hundred bytes a sender); reading more costs seconds.
    static constexpr std::int64_t kMaxSize = 4 * 1024 * 1024;

    // The file QSettings uses for organisation "Tavix", application "KnownSenders" in the user
    // scope, honouring QSettings::setPath.
    KnownSendersFile();
    explicit KnownSendersFile(std::string path);

    const std::string& path() const { return m_path; }

    // True when the file may be read: it does not exist (nothing is known), or it passes the
    // checks above. Otherwise false with the reason, naming the file or folder and the limit.
    bool mayRead(std::string& reason) const;

    // Creates the folder (0700) and an empty file (0600) where missing, then applies the same
    // checks as mayRead except the size. False with the reason when the file must not be written.
    bool prepareForWriting(std::string& reason) const;

    // Takes group and other access away from the file after a write; no-op when it is missing.
    void restrictAccess() const;

private:
    std::string folder() const;
    bool folderIsSafe(std::string& reason) const;

    std::string m_path;
};

} // namespace Security
