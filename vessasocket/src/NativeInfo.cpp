#include "vessasocket/src/NativeInfo.h"

namespace IceVessaSocket {

NativeInfo::NativeInfo(const SocketHandlePtr& socket) : IceInternal::NativeInfo(INVALID_SOCKET), m_socket(socket) {}

NativeInfo::~NativeInfo() {}

} // namespace IceVessaSocket
