/*
 * Forwards the clipboard calls that arrive over Ice to the do* handlers of the endpoint. The four
 * clipboard operations pass through endpointFor(), which fetches the endpoint and checks the
 * caller's connection, while registerClient() takes a path of its own. m_mutex guards only the
 * endpoint handle, which release() clears.
 */
#include "receiver/clipboard/ClipboardProxyIceImpl.h"

#include "utilities/Log/LogStream.h"

namespace OrvClipboard {

ClipboardProxyIceImpl::ClipboardProxyIceImpl(const ClipboardProxyIntfPtr& endpoint) : m_endpoint(endpoint) {}

void ClipboardProxyIceImpl::release()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    m_endpoint = nullptr;
}

ClipboardProxyIntfPtr ClipboardProxyIceImpl::endpointFor(const char* operation, const Ice::Current& current)
{
    ClipboardProxyIntfPtr endpoint;
    {
        // Only the handle is copied under the lock. The handler then runs without m_mutex, so
        // release() need not wait for it, and the local handle keeps the endpoint alive until the
        // call ends.
        IceUtil::Mutex::Lock lock(m_mutex);
        endpoint = m_endpoint;
    }
    if (!endpoint) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // Anyone on this machine can reach the loopback port: only the client that proved itself at
    // registration speaks for the desktop clipboard.
    if (!endpoint->isClientCall(current.con)) {
        LOG_ERROR("ClipboardProxyIceImpl::" << operation << " - refused: the caller is not the registered client");
        return nullptr;
    }
    return endpoint;
}

void ClipboardProxyIceImpl::update(const ClipboardTypeSeq& types, const Ice::Current& current)
{
    if (const ClipboardProxyIntfPtr endpoint = endpointFor("update", current)) {
        endpoint->doUpdate(types);
    }
}

void ClipboardProxyIceImpl::setData(const ClipboardData& data, const Ice::Current& current)
{
    if (const ClipboardProxyIntfPtr endpoint = endpointFor("setData", current)) {
        endpoint->doSetData(data);
    }
}

void ClipboardProxyIceImpl::render(const std::string& typeName, const Ice::Current& current)
{
    if (const ClipboardProxyIntfPtr endpoint = endpointFor("render", current)) {
        endpoint->doRender(typeName);
    }
}

void ClipboardProxyIceImpl::setFilter(const std::string& filter, const Ice::Current& current)
{
    if (const ClipboardProxyIntfPtr endpoint = endpointFor("setFilter", current)) {
        endpoint->doSetFilter(filter);
    }
}

// Bypasses endpointFor(), because a first registration comes over a connection that is not yet the
// client's and would be refused there. Connection and request context go along so that the
// endpoint can judge the caller.
void ClipboardProxyIceImpl::registerClient(const Ice::Identity& client, const Ice::Current& current)
{
    ClipboardProxyIntfPtr endpoint;
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        endpoint = m_endpoint;
    }
    if (!endpoint) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    endpoint->doRegisterClient(client, current.con, current.ctx);
}

} // namespace OrvClipboard
