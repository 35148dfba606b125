#include "receiver/session/ClipboardSession.h"

#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/session/ChannelWrapperSupport.h"

namespace Receiver {

ClipboardSession::ClipboardSession(IDeviceFactoryHolder& session) : m_session(session)
{
    try {
        m_device = OrvClipboard::ClipboardDeviceSessionIcePtr::dynamicCast(
            requireDeviceFactory(m_session)->createClipboardDevice());
        if (!m_device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("ClipboardSession::ClipboardSession() Exception creating clipboard session. " << ex);
        throw;
    }
    // The desktop clipboard is always the hub's local endpoint here; the loopback proxy
    // endpoint is never chosen by a session.
    OrvClipboard::ClipboardManager* hub = OrvClipboard::ClipboardManager::Instance();
    hub->addClipboard(m_device, OrvClipboard::CpbQt);
    hub->enableClipboardEvents(true);
}

ClipboardSession::~ClipboardSession()
{
    removeFromDeviceFactory(m_session, m_device,
                            "ClipboardSession::~ClipboardSession() Exception removing clipboard session. ");
    m_device = nullptr;
}

void ClipboardSession::setEnable(bool on)
{
    switchDevice(m_device, on);
}

void ClipboardSession::setFormatFilterString(std::string filter)
{
    // No endpoint bears the name "none", so no endpoint is left out.
    OrvClipboard::ClipboardManager::Instance()->slotSetFilter(filter, "none");
}

} // namespace Receiver
