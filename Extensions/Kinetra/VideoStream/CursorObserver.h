#pragma once

#include "ICursorSourceObserver.h"

#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <string>
#include <utility>

class ICompositor;

// The receiver's end of the sender's cursor source: hands cursor shapes and positions to the
// local cursor of the connection's compositor. Without a local cursor (the receiver program draws
// the sender's cursor in the picture) both are dropped without a word.
//
// Threads: Ice server threads; no state beyond its members, no lock (the local cursor hands over
// to its own thread).
class CursorObserver : public ICursorSourceObserver {
public:
    // Throws Utilities::Exception "Cursor observer needs a valid connection" or "... a valid
    // compositor".
    CursorObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor);

    // "CursorObserver/<connection id>".
    std::string getId() const;

    // Changes nothing.
    void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs) override;
    void onCursorPositionUpdate(int x, int y) override;
    // A plane the shape declares (bits per pixel not 0) that arrives without bytes is refused and
    // reported; an empty mask of depth 0 means no mask.
    void onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                              const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                              const VideoStream::ByteSeq& mask) override;
    // The record of one shape message; the planes are copied unchanged.
    virtual CursorShapeData decode(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                                   const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                                   const VideoStream::ByteSeq& mask);

private:
    ConnectionHolder m_connection;
    std::shared_ptr<ICompositor> m_compositor;
};
