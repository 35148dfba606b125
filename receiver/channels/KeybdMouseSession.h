#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"

#include <QObject>

#include <string>

// The receiver session's keeper of its keyboard and mouse channel: asks the device factory for
// the channel when built and to remove it when destroyed, and applies the Ctrl-Alt-Delete
// pass-through, the keyboard map mode and the keyboard map override file each time it hands the
// channel out. UI thread; no lock.
namespace Receiver {

class KeybdMouseSession : public QObject {
    Q_OBJECT
public:
    // Throws what the device factory throws (IceUtil::NullHandleException without a factory).
    // keyboardMapFile is the override file read at every hand-out.
    KeybdMouseSession(IDeviceFactoryHolder& session, std::string keyboardMapFile);
    ~KeybdMouseSession() override;

    // The channel after applying the settings and the override file; null when there is none.
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr getKeybdMouseSession();

public slots:
    // Throws IceUtil::NullHandleException without a channel.
    virtual void enable(bool on);

private:
    IDeviceFactoryHolder& m_session;
    const std::string m_keyboardMapFile;
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr m_keybdMouseSession;
};

} // namespace Receiver
