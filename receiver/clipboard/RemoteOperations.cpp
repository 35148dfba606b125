/*
 * Runs an operation's body behind a catch for Ice exceptions, and lets a waiting announcement be
 * replaced until its run takes the types.
 */
#include "receiver/clipboard/RemoteOperations.h"

#include "utilities/Log/LogStream.h"

namespace OrvClipboard {

void RemoteOperation::execute()
{
    try {
        run();
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR(name() << "::execute - exception: " << ex);
    }
}

void RemoteUpdate::setTypes(const std::vector<std::string>& types)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_types = types;
}

bool RemoteUpdate::replaceTypes(const std::vector<std::string>& types)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started) {
        return false;
    }
    m_types = types;
    return true;
}

void RemoteUpdate::run()
{
    std::vector<std::string> types;
    {
        // Flag and swap share one lock, so replaceTypes either changes what is sent or returns
        // false; the remote call runs after unlocking.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
        types.swap(m_types);
    }
    m_endpoint->session()->setClipboardTypes(types);
}

} // namespace OrvClipboard
