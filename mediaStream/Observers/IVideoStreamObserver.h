#pragma once

namespace MediaStream {

// What a consumer of received media-stream video implements. The receive graph's renderer task
// calls it on a scheduler thread: the frame size before the first picture and whenever it
// changes, then every BGRA picture as its first byte and byte count (valid during the call only).
class IVideoStreamObserver {
public:
    virtual ~IVideoStreamObserver() = default;
    virtual void onUpdateDataFormat(int width, int height) = 0;
    virtual void onUpdateData(const void* data, int size) = 0;
};

} // namespace MediaStream
