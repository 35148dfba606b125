/*
 * Answers each query in two steps: a blocking remote call through m_proxy, then conversion of the
 * wire result with the connection of that same proxy. Interfaces take their conversion from the
 * creator table, which installInterfaceCreator fills, so a creator has to be installed before the
 * getInterfaces call that is to use it.
 */
#include "VideoStreamControllerProxy.h"

#include "CursorSourceProxy.h"
#include "DomainConversions.h"
#include "SenderProxyBinding.h"

VideoStreamControllerProxy::VideoStreamControllerProxy(VideoStream::VideoStreamControllerPrx proxy)
    : ObservableProxyBase(std::move(proxy))
{
}

DomainSourceUpdates VideoStreamControllerProxy::getVideoSources()
{
    const VideoStream::SourceUpdateMap sources = m_proxy->getVideoSources();
    return DomainConversions::sourceUpdates(sources, SenderProxyBinding::connectionOf(m_proxy));
}

DomainSourceUpdate VideoStreamControllerProxy::getVideoSource(const std::string& name)
{
    const VideoStream::SourceUpdate source = m_proxy->getVideoSource(name);
    return DomainConversions::sourceUpdate(source, SenderProxyBinding::connectionOf(m_proxy));
}

CursorSourceProxyPtr VideoStreamControllerProxy::getCursorSource()
{
    const VideoStream::CursorSourcePrx cursor = m_proxy->getCursorSource();
    // bind returns a plain object proxy, so the type is put back with uncheckedCast, which asks
    // the sender nothing.
    const Ice::ObjectPrx bound =
        SenderProxyBinding::bind(cursor, SenderProxyBinding::connectionOf(m_proxy), "cursor source");
    return std::make_shared<CursorSourceProxy>(VideoStream::CursorSourcePrx::uncheckedCast(bound));
}

VideoInterfaces VideoStreamControllerProxy::getInterfaces()
{
    const VideoStream::InterfaceMap offered = m_proxy->getInterfaces();
    return m_creators.convert(offered, SenderProxyBinding::connectionOf(m_proxy));
}

void VideoStreamControllerProxy::installInterfaceCreator(const std::string& name, InterfaceCreator creator)
{
    m_creators.install(name, std::move(creator));
}
