#include "receiver/clipboard/ClipboardDeviceSessionIceImpl.h"

namespace OrvClipboard {

ClipboardDeviceSessionIceImpl::ClipboardDeviceSessionIceImpl(const ClipboardDeviceSessionIcePtr& session)
    : OrvCore::DeviceSessionIceImpl<ClipboardDeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get())),
      m_clipboard(session)
{
}

const ClipboardDeviceSessionIcePtr& ClipboardDeviceSessionIceImpl::clipboard() const
{
    if (!m_clipboard) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_clipboard;
}

void ClipboardDeviceSessionIceImpl::enable(const Ice::Current&)
{
    clipboard()->enableFromSender();
}

void ClipboardDeviceSessionIceImpl::disable(const Ice::Current&)
{
    clipboard()->disableFromSender();
}

void ClipboardDeviceSessionIceImpl::setClipboardTypes(const ClipboardTypeSeq& types, const Ice::Current&)
{
    clipboard()->doSetClipboardTypes(types);
}

void ClipboardDeviceSessionIceImpl::selectClipboardType(const ClipboardTypeInfo& type, const Ice::Current&)
{
    clipboard()->doSelectClipboardType(type);
}

void ClipboardDeviceSessionIceImpl::getClipboardData_async(
    const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback, const Ice::Current&)
{
    clipboard()->doGetClipboardData_async(callback);
}

void ClipboardDeviceSessionIceImpl::setClipboardFormatFilterString(const std::string& filter, const Ice::Current&)
{
    clipboard()->doSetClipboardFormatFilterString(filter);
}

void ClipboardDeviceSessionIceImpl::setClipboardChunkSize(Ice::Int size, const Ice::Current&)
{
    clipboard()->doSetClipboardChunkSize(size);
}

void ClipboardDeviceSessionIceImpl::getInterfaceVersion(Ice::Int& version, const Ice::Current&)
{
    int answer = 0;
    clipboard()->doGetInterfaceVersion(answer);
    version = answer;
}

void ClipboardDeviceSessionIceImpl::setClipboardData(const ClipboardData& data, const Ice::Current&)
{
    // Ice unmarshals the chunk into a ClipboardData of the dispatch's own, made for this call and
    // dropped right after it (the same for a collocated call, which is marshalled too): the object
    // is not const, only the reference is, and its bytes are handed on instead of copied once more
    // on their way to the endpoint's thread.
    clipboard()->doSetClipboardData(const_cast<ClipboardData&>(data));
}

} // namespace OrvClipboard
