/*
 * Passes a receiver's connect call, with its Ice call context, to the manager observer, which must
 * not be null.
 */
#include "MediaSource.h"

#include "utilities/Exception.h"

MediaSource::MediaSource(MediaStreamManagerObserverPtr observer) : m_observer(std::move(observer))
{
    if (!m_observer)
        throw Utilities::Exception("MediaSource::MediaSource - Invalid source observer supplied");
}

void MediaSource::connect(const Ice::Current& current)
{
    m_observer->connect(current);
}
