#pragma once

namespace MediaStream {

enum StreamState {
    STREAM_STATE_NONE = 0,
    STREAM_STATE_STARTED = 1,
    STREAM_STATE_STOPPED = 2,
    STREAM_STATE_PAUSED = 3,
};

} // namespace MediaStream
