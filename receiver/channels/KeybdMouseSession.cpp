#include "receiver/channels/KeybdMouseSession.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {
namespace {

// Removes a channel from the factory that made it; both null handles raise NullHandleException.
void removeFromFactory(IDeviceFactoryHolder& session, const OrvCore::DeviceSessionIntfPtr& device)
{
    const OrvCore::ReceiverSessionIntfPtr factory = session.getDeviceFactory();
    if (!factory || !device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    factory->removeDeviceSession(device->getSessionId());
}

} // namespace

KeybdMouseSession::KeybdMouseSession(IDeviceFactoryHolder& session, std::string keyboardMapFile)
    : m_session(session), m_keyboardMapFile(std::move(keyboardMapFile))
{
    try {
        const OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
        if (!factory) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_keybdMouseSession =
            OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr::dynamicCast(factory->createKeybdMouseDevice());
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("Exception creating keybdMouse session. " << ex);
        throw;
    }
}

KeybdMouseSession::~KeybdMouseSession()
{
    try {
        removeFromFactory(m_session, m_keybdMouseSession);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("Exception removing keybdMouse session. " << ex);
    }
    m_keybdMouseSession = nullptr;
}

OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr KeybdMouseSession::getKeybdMouseSession()
{
    LOG_DEBUG("");
    if (!m_keybdMouseSession) {
        return nullptr;
    }
    const std::shared_ptr<Utilities::IPropertyAdapter> properties =
        Utilities::PropertyAdapterFactory::createPropertyAdapter();
    bool passThrough = false;
    Cxx::Internal::fromString<bool>()(passThrough, properties->get("Hotkeys.IsCtrlAltDeletePassThroughEnabled"));
    if (passThrough) {
        m_keybdMouseSession->enableCtrlAltDeletePassThrough();
    } else {
        m_keybdMouseSession->disableCtrlAltDeletePassThrough();
    }
    int mode = 0;
    if (!Cxx::Internal::fromString<int>()(mode, properties->get("KeyboardMapMode"))) {
        mode = 0;
    }
    m_keybdMouseSession->setKeyboardMapMode(mode);
    m_keybdMouseSession->loadKeyboardMapFile(m_keyboardMapFile);
    return m_keybdMouseSession;
}

void KeybdMouseSession::enable(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_keybdMouseSession) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    if (on) {
        m_keybdMouseSession->enable();
    } else {
        m_keybdMouseSession->disable();
    }
}

} // namespace Receiver
