#pragma once

#include <ICursorShapeData.h>

namespace MediaStream {

// What a consumer of a media-stream cursor plane implements. The plane's sink calls it on the
// plane's own threads, with the shape exactly as Ice unmarshalled it (nothing read or checked).
class ICursorStreamObserver {
public:
    virtual ~ICursorStreamObserver() = default;
    virtual void onUpdatePosition(short x, short y) = 0;
    virtual void onUpdateData(const Cursors::ICursorShapeData& shape) = 0;
};

} // namespace MediaStream
