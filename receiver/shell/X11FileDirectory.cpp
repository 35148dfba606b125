/*
 * Finds who is running the process by looking up its real user id in the system's user database,
 * then stores the normalised name and a fixed domain in inherited fields. A mutex guards the
 * creation and clearing of the shared object.
 */
#include "X11FileDirectory.h"

#include "utilities/Log/LogStream.h"

#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace Receiver {

X11FileDirectory* X11FileDirectory::s_instance = nullptr;
std::mutex X11FileDirectory::s_mutex;

X11FileDirectory* X11FileDirectory::Instance()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_instance) {
        s_instance = new X11FileDirectory();
    }
    return s_instance;
}

X11FileDirectory::~X11FileDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

std::string X11FileDirectory::loginName() const
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // The strings of entry point into buffer, so the name must be copied out before returning; an
    // entry too big for the buffer counts as not found.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name) {
        return {};
    }
    return found->pw_name;
}

bool X11FileDirectory::getUserName()
{
    const std::string name = loginName();
    if (name.empty()) {
        LOG_ERROR("X11FileDirectory::getUserName - error while getting name of currently logged in user");
        return false;
    }
    // "Jane doe" becomes "JANEDOE"; after a failed lookup both fields keep their earlier values.
    m_userName = QString::fromStdString(name).toUpper().remove(QRegularExpression("\\s+"));
    m_domainName = UNIX_DOMAIN_NAME;
    return true;
}

} // namespace Receiver
