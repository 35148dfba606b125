/*
 * Finds the hosts of the logged-in user in a text file whose path is kept in the setting
 * "Directory". getHostNames drives the lookup: it asks for a file when the stored path is empty or
 * gone, opens it, has getUserName fill m_userName and m_domainName, and hands the stream to
 * findHosts. That goes through the lines in order and compares the tokens that tokenize cuts. The
 * two name members must be filled before findHosts runs, because it reads them and does not set
 * them.
 */
#include "FileDirectory.h"

#include "DirectoryException.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <fstream>
#include <limits>
#include <regex>

namespace Receiver {

const QString FileDirectory::UNIX_DOMAIN_NAME = QStringLiteral("UNIX-DOMAIN");

namespace {

// Turns every run of white space into one space and trims both ends, so a line ending in a
// carriage return reads like any other. Quotes mean nothing here: a double space inside a quoted
// token shrinks to one as well.
std::string normalised(const std::string& line)
{
    static const std::regex whiteSpace("\\s+");
    std::string text = std::regex_replace(line, whiteSpace, " ");
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Goes through QString so that letters beyond ASCII are raised too, which a byte-by-byte
// conversion of UTF-8 would miss.
std::string upper(const std::string& text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}

} // namespace

QString FileDirectory::getDirectory()
{
    try {
        // A setting that cannot be read counts as an empty path, which makes getHostNames ask for
        // a file.
        return PropertiesGlobalAccessor::PropertiesPtr()->get<QString>("Directory");
    } catch (const std::exception&) {
        return QString();
    }
}

QString FileDirectory::chooseDirectoryFile()
{
    TELVANE_ASSERT_UI_THREAD();
    return QFileDialog::getOpenFileName(nullptr,
                                        QApplication::translate("QWidget", "Select the Arvenic Farlume Directory File"),
                                        QString(), "*.txt", nullptr, QFileDialog::DontUseNativeDialog);
}

void FileDirectory::setDirectory(const QStringList& paths)
{
    TELVANE_ASSERT_UI_THREAD();
    // Only the first path of the list counts. A cancelled dialog gives an empty path, and the
    // setting then stays as it was.
    const QString path = paths.isEmpty() ? chooseDirectoryFile() : paths.front();
    if (path.isEmpty()) {
        return;
    }
    try {
        PropertiesGlobalAccessor::PropertiesPtr()->setPropertyValue("Directory", path.toStdString(),
                                                                    Utilities::IProperty::USER_INTERACTION);
    } catch (const std::exception&) {
        // A refused change keeps the old path.
    }
}

// Cuts the line at its quotes first and splits only the unquoted pieces at white space. For
// example, CORP ann "host one" h2 gives the pieces [CORP ann ], [host one] and [ h2], and from
// them the tokens CORP, ann, host one and h2.
std::vector<std::string> FileDirectory::tokenize(const std::string& line)
{
    const std::string text = normalised(line);
    if (text.empty() || text.front() == '#') {
        return {};
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto quote = text.find('"', start);
        const auto end = quote == std::string::npos ? text.size() : quote;
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        if (quote == std::string::npos) {
            break;
        }
        start = quote + 1;
    }
    std::vector<std::string> tokens;
    // A quote at the very start leaves no piece before it, so the first piece is then the quoted
    // one.
    bool quoted = text.front() == '"';
    static const std::regex whiteSpace("\\s+");
    for (const auto& piece : pieces) {
        if (quoted) {
            tokens.push_back(piece);
        } else {
            for (std::sregex_token_iterator it(piece.begin(), piece.end(), whiteSpace, -1), last; it != last; ++it) {
                // An unquoted piece that follows a quote starts with a space, and the split then
                // yields an empty first part: [ h2] gives "" and "h2".
                if (it->length() > 0) {
                    tokens.push_back(*it);
                }
            }
        }
        quoted = !quoted;
    }
    return tokens;
}

std::optional<std::vector<std::string>> FileDirectory::findHosts(std::istream& lines) const
{
    const std::string user = m_userName.toStdString();
    const std::string domain = m_domainName.toStdString();
    // One byte more than the limit, for the closing NUL: a line of 999 bytes fits, one of 1000
    // does not.
    char buffer[MAX_LINE_BYTES + 1];
    // getline also fails on a line that is too long, but has then read bytes, so gcount keeps the
    // loop going. At the end of the stream nothing is read and the loop stops.
    for (std::size_t number = 1; lines.getline(buffer, sizeof buffer) || lines.gcount() > 0; ++number) {
        if (lines.fail() && !lines.eof()) {
            // The line did not fit: drop the rest of it too, so that no part reads as an entry.
            lines.clear();
            lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            LOG_WARN("line " << number << " of the directory file is longer than " << MAX_LINE_BYTES
                             << " bytes; it is ignored");
            continue;
        }
        // The text ends at the first NUL byte, as the buffer's C string does.
        const auto tokens = tokenize(std::string(buffer));
        // A line that names a user but no host is passed over, and a later line of the same user
        // can still match.
        if (tokens.size() < 3) {
            continue;
        }
        // Only the file's side is raised to upper case, so both members must already hold upper
        // case. With UNIX_DOMAIN_NAME as the domain, the first column is not compared at all.
        if ((upper(tokens[0]) == domain || m_domainName == UNIX_DOMAIN_NAME) && upper(tokens[1]) == user) {
            return std::vector<std::string>(tokens.begin() + 2, tokens.end());
        }
    }
    return std::nullopt;
}

std::vector<std::string> FileDirectory::getHostNames()
{
    const QString current = getDirectory();
    if (current.isEmpty() || !QFileInfo::exists(current)) {
        setDirectory(QStringList());
    }
    // The path is read again because setDirectory may just have changed it. After a cancelled
    // dialog it is still the old one, and opening it fails below.
    std::ifstream file(getDirectory().toStdString(), std::ios::binary);
    if (!file.is_open()) {
        LOG_WARN("FileDirectory::getHostNames - Could not open the Directory File!");
        throw DirectoryException::FindDirectoryException("Directory not found or can't access.");
    }
    if (!getUserName()) {
        LOG_WARN("FileDirectory::getHostNames - Could not determine the user and domain name of the logged in user!");
        throw DirectoryException::LookupUserNameException("User not found in directory.");
    }
    if (auto hosts = findHosts(file)) {
        LOG_DEBUG("FileDirectory::getHostNames - Found " << hosts->size() << " senders:");
        for (const auto& host : *hosts) {
            LOG_DEBUG("    " << host);
        }
        return *hosts;
    }
    LOG_WARN("FileDirectory::getHostNames - Unable to find "
             << m_domainName.toStdString() << "\\" << m_userName.toStdString() << " or machines in directory!");
    throw DirectoryException::LookupUserNameException("User not found in directory.");
}

} // namespace Receiver
