/*
 * Passes pipeline and interface notices on to the domain observer within the dispatching call. A
 * created pipeline arrives as a wire configuration and is converted with the connection of the
 * incoming call; a destroyed one is known by its name alone, so nothing is converted.
 */
#include "VideoStreamSourceObserverService.h"

#include "DomainConversions.h"
#include "PushedInterfaces.h"

VideoStreamSourceObserverService::VideoStreamSourceObserverService(std::shared_ptr<IVideoStreamSourceObserver> observer)
    : m_observer(std::move(observer))
{
}

void VideoStreamSourceObserverService::onEncodePipelineCreated(const std::string& name,
                                                               const VideoStream::PipelineConfiguration& configuration,
                                                               const Ice::Current& current)
{
    m_observer->onEncodePipelineCreated(name, DomainConversions::pipeline(configuration, current.con));
}

void VideoStreamSourceObserverService::onEncodePipelineDestroyed(const std::string& name, const Ice::Current&)
{
    m_observer->onEncodePipelineDestroyed(name);
}

void VideoStreamSourceObserverService::onInterfacesChanged(const VideoStream::InterfaceMap& interfaces,
                                                           const Ice::Current& current)
{
    // As well as receiving the result, the observer is an argument of the conversion.
    m_observer->onInterfacesChanged(pushedInterfaces(*m_observer, interfaces, current.con));
}
