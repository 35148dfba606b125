#pragma once

#include "mediaStream/Observers/IVideoStreamObserver.h"

namespace Receiver {

class IReceiverSession;

// The session's observer of received media-stream video: a frame format becomes the display's
// remote resolution (the primary surface follows), a picture the new content of the primary
// surface, counted as one frame-buffer update. Neither tests whether the session is connected.
// A format outside 1 .. kMaxSide a side, or a picture without data or with a negative size, is
// logged and dropped.
//
// Threads: called on a scheduler thread of the receive graph; holds no lock. The session owns the
// adapter and outlives it.
class VideoStreamAdapter : public MediaStream::IVideoStreamObserver {
public:
    // The 16-bit desktop of the legacy protocol bounds the surface here too.
    static constexpr int kMaxSide = 32767;

    explicit VideoStreamAdapter(IReceiverSession* session);

    void onUpdateDataFormat(int width, int height) override;
    void onUpdateData(const void* data, int size) override;
    // Counts one frame-buffer update.
    void updateStatistics();

private:
    void updateDataFormat(int width, int height);
    void updateData(const void* data, int size);

    IReceiverSession* m_session;
};

} // namespace Receiver
