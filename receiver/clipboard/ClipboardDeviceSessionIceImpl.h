#pragma once

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "receiver/clipboard/ClipboardDeviceSessionIce.h"

// The Ice servant of the receiver's clipboard session: forwards each of the sender's calls, on
// its dispatch thread, to the session's handler of the same name; the sender's enable and
// disable reach the session's sender-side switches. A servant whose session is gone raises
// IceUtil::NullHandleException.
namespace OrvClipboard {

class ClipboardDeviceSessionIceImpl : public OrvCore::DeviceSessionIceImpl<ClipboardDeviceSessionIceIntf> {
public:
    explicit ClipboardDeviceSessionIceImpl(const ClipboardDeviceSessionIcePtr& session);

    void enable(const Ice::Current&) override;
    void disable(const Ice::Current&) override;

    void setClipboardTypes(const ClipboardTypeSeq& types, const Ice::Current&) override;
    void selectClipboardType(const ClipboardTypeInfo& type, const Ice::Current&) override;
    void getClipboardData_async(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback,
                                const Ice::Current&) override;
    void setClipboardFormatFilterString(const std::string& filter, const Ice::Current&) override;
    void setClipboardChunkSize(Ice::Int size, const Ice::Current&) override;
    void getInterfaceVersion(Ice::Int& version, const Ice::Current&) override;
    void setClipboardData(const ClipboardData& data, const Ice::Current&) override;

private:
    const ClipboardDeviceSessionIcePtr& clipboard() const;

    ClipboardDeviceSessionIcePtr m_clipboard;
};

} // namespace OrvClipboard
