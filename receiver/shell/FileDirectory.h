#pragma once

#include "Directory.h"

#include <istream>
#include <optional>

namespace Receiver {

// The directory as a plain-text file named by the setting "Directory": one line per user account,
// "domain user host1 host2 ...", tokens split at white space, a double-quoted token kept whole;
// empty lines and lines starting with "#" are skipped. The user column is compared in upper case;
// the first line of the user wins. A line longer than MAX_LINE_BYTES is ignored whole (with a WARN
// line), never cut into pieces that would read as entries of their own. UI thread.
class FileDirectory : public Directory {
    Q_OBJECT
public:
    static const QString UNIX_DOMAIN_NAME;
    static constexpr std::size_t MAX_LINE_BYTES = 999;

    using Directory::Directory;

    void setDirectory(const QStringList& paths) override;
    QString getDirectory() override;
    // Throws FindDirectoryException when the file cannot be opened (after at most one dialog) and
    // LookupUserNameException when the user cannot be named or has no line with hosts.
    std::vector<std::string> getHostNames() override;
    void reAuthenticateDirectory() override {}

    // Names the logged-in user into the two fields below; false on failure.
    virtual bool getUserName() = 0;

    // The tokens of one line as the file format cuts them (after normalising white space); empty
    // for a line that is skipped.
    static std::vector<std::string> tokenize(const std::string& line);
    // The hosts of the first line of user (upper case) in the stream, or nothing.
    std::optional<std::vector<std::string>> findHosts(std::istream& lines) const;

protected:
    // The file dialog of setDirectory with an empty list; an empty result means cancelled.
    virtual QString chooseDirectoryFile();

    QString m_userName;
    QString m_domainName;
};

} // namespace Receiver
