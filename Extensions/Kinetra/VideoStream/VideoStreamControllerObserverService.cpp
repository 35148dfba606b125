/*
 * Forwards each Ice notice to the domain observer within the dispatching call. Notices that carry
 * proxies are first converted with the connection found in the call's Ice::Current;
 * onSourcesChanging carries none and ignores that argument.
 */
#include "VideoStreamControllerObserverService.h"

#include "DomainConversions.h"
#include "PushedInterfaces.h"

VideoStreamControllerObserverService::VideoStreamControllerObserverService(
    std::shared_ptr<IVideoStreamControllerObserver> observer)
    : m_observer(std::move(observer))
{
}

void VideoStreamControllerObserverService::onSourcesChanging(const Ice::Current&)
{
    m_observer->onSourcesChanging();
}

void VideoStreamControllerObserverService::onSourcesChanged(const VideoStream::SourceUpdateMap& sources,
                                                            const Ice::Current& current)
{
    m_observer->onSourcesChanged(DomainConversions::sourceUpdates(sources, current.con));
}

void VideoStreamControllerObserverService::onInterfacesChanged(const VideoStream::InterfaceMap& interfaces,
                                                               const Ice::Current& current)
{
    // The observer has two parts here: it is handed to the conversion by reference and then
    // receives the result.
    m_observer->onInterfacesChanged(pushedInterfaces(*m_observer, interfaces, current.con));
}
