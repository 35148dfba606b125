#pragma once

#include "MediaStreamManagerObserver.h"

#include <IMediaSource.h>

// The object a MediaStream receiver calls connect on once it serves its planes: the sender then
// makes its proxies to them on the connection of that call. Ice dispatch threads; nothing changes
// after construction. Held by Ice handles.
class MediaSource : public MediaStream::IMediaSource {
public:
    // Throws Utilities::Exception "MediaSource::MediaSource - Invalid source observer supplied".
    explicit MediaSource(MediaStreamManagerObserverPtr observer);
    void connect(const Ice::Current& current) override;

private:
    MediaStreamManagerObserverPtr m_observer;
};
