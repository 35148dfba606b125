#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"
#include "receiver/input/InputEvent.h"

#include <IceUtil/Handle.h>

namespace OrvKeybdMouse {

// How keys travel: by key-map row over the sender's direct-key facet, or as key codes and
// characters over the channel itself.
enum KeyboardMapMode : int { MapDirect = 0, MapLegacy = 1 };

// The local face of the keyboard and mouse channel: the input system hands its events and the
// lock states to it. Called on the thread that hands over input (the UI thread).
class KeybdMouseReceiverSessionIntf : public virtual OrvCore::DeviceSessionIntf {
public:
    // True when the event's kind is handled by this channel (sent, or deliberately dropped).
    virtual bool handleInputEvent(const InputEventPtr& event) = 0;
    virtual bool getCapsLockState() = 0;
    virtual bool getNumLockState() = 0;
    virtual bool getScrollLockState() = 0;
    virtual void setCapsLockState(bool locked) = 0;
    virtual void setNumLockState(bool locked) = 0;
    virtual void setScrollLockState(bool locked) = 0;
};
typedef IceUtil::Handle<KeybdMouseReceiverSessionIntf> KeybdMouseReceiverSessionIntfPtr;

} // namespace OrvKeybdMouse
