/*
 * Passes the codec list to the sender over the proxy kept by the base.
 */
#include "CursorSourceProxy.h"

CursorSourceProxy::CursorSourceProxy(VideoStream::CursorSourcePrx proxy) : ObservableProxyBase(std::move(proxy)) {}

void CursorSourceProxy::enableCodecs(const VideoStream::CodecIdSeq& codecs)
{
    m_proxy->enableCodecs(codecs);
}
