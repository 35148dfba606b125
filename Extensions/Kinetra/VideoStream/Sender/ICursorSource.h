#pragma once

#include "Extensions/Kinetra/VideoStream/IObserverInterface.h"

#include <CursorSourceIce.h>

// A connection's cursor source as its servant sees it; called on Ice server threads.
class ICursorSource : public IObserverInterface<VideoStream::CursorSourceObserverPrx> {
public:
    virtual void enableCodecs(const VideoStream::CodecIdSeq& codecs) = 0;
};
