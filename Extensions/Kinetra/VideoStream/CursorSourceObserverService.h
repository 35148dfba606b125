#pragma once

#include "ICursorSourceObserver.h"

#include <CursorSourceIce.h>

#include <memory>

// The receiver's servant of VideoStream::CursorSourceObserver: hands each notice to the domain
// observer unchanged (the planes stay views into the request). Runs on Ice server threads; holds
// no lock. An exception of the observer goes to the Ice runtime.
class CursorSourceObserverService : public VideoStream::CursorSourceObserver {
public:
    explicit CursorSourceObserverService(std::shared_ptr<ICursorSourceObserver> observer);

    void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current& current) override;
    void onCursorPositionUpdate(Ice::Int x, Ice::Int y, const Ice::Current& current) override;
    void onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                              const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                              const VideoStream::ByteSeq& mask, const Ice::Current& current) override;

private:
    std::shared_ptr<ICursorSourceObserver> m_observer;
};
