#pragma once

#include "ObservableProxy.h"

#include <CursorSourceIce.h>

// The receiver's wrapper of the sender's CursorSource. Calls are synchronous on the calling
// thread; Ice failures reach the caller unchanged.
class CursorSourceProxy : public ObservableProxy<VideoStream::CursorSourcePrx, VideoStream::CursorSourceObserverPrx> {
public:
    explicit CursorSourceProxy(VideoStream::CursorSourcePrx proxy);

    // The cursor codecs the sender is to use.
    virtual void enableCodecs(const VideoStream::CodecIdSeq& codecs);
};
