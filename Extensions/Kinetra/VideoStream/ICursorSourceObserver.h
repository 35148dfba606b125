#pragma once

#include <CursorSourceIce.h>

// What the receiver does with the sender's cursor notices. Called on Ice server threads, one call
// at a time per notice but possibly concurrently; the implementation locks what it shares. The
// planes point into the request and are valid only during the call: copy what is kept.
class ICursorSourceObserver {
public:
    virtual ~ICursorSourceObserver() = default;
    virtual void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs) = 0;
    virtual void onCursorPositionUpdate(int x, int y) = 0;
    virtual void onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                                      const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                                      const VideoStream::ByteSeq& mask) = 0;
};
