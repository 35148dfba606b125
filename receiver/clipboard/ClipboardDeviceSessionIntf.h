#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <ClipboardSessionIceIntf.h>

#include <string>
#include <vector>

// The local face of the clipboard channel. The first seven operations call the sender; the do*
// operations serve the sender's calls (and the remote endpoint's own fetch) and hand them on.
namespace OrvClipboard {

class ClipboardDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {
public:
    virtual void setClipboardTypes(const std::vector<std::string>& types) = 0;
    virtual void selectClipboardType(const ClipboardTypeInfo& type) = 0;
    virtual void getClipboardData(ClipboardData& data) = 0;
    virtual void setClipboardFormatFilterString(const std::string& filter) = 0;
    virtual void setClipboardChunkSize(int size) = 0;
    virtual void getInterfaceVersion(int& version) = 0;
    virtual void setClipboardData(const ClipboardData& data) = 0;

    virtual void doSetClipboardTypes(const std::vector<std::string>& types) = 0;
    virtual void doSelectClipboardType(const ClipboardTypeInfo& type) = 0;
    virtual void doGetClipboardData_async(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback) = 0;
    virtual void doSetClipboardFormatFilterString(const std::string& filter) = 0;
    virtual void doSetClipboardChunkSize(int size) = 0;
    virtual void doGetInterfaceVersion(int& version) = 0;
    // The handler may take the chunk's bytes over (the servant's copy of them, which nobody reads
    // after the call).
    virtual void doSetClipboardData(ClipboardData& data) = 0;
};

} // namespace OrvClipboard
