/*
 * Turns each media-control call into one line of text and keeps the lines in the order they
 * arrive, so a test can compare a whole sequence with plain strings. The overrides all go through
 * add(), which appends under the same mutex that calls() takes.
 */
#pragma once

#include "receiver/session/IMediaControl.h"

#include <mutex>
#include <string>
#include <vector>

namespace Receiver::Testing {

// Records "pause <id>", "resume <id>", "destroy <id>", "destroyLocal <id>", "start <id>" and
// "quality <id> <quality>". Any thread.
class RecordingMediaControl : public IMediaControl {
public:
    void pauseAllStreams(int sessionId) override { add("pause " + std::to_string(sessionId)); }
    void resumeAllStreams(int sessionId) override { add("resume " + std::to_string(sessionId)); }
    void destroyAllStreams(int sessionId) override { add("destroy " + std::to_string(sessionId)); }
    void destroyAllStreamsWithoutCommunication(int sessionId) override
    {
        add("destroyLocal " + std::to_string(sessionId));
    }
    void startAllStreams(int sessionId, bool paused) override
    {
        // The existing list leaves out the suffix: session 7 started paused gives "start 7
        // paused", otherwise "start 7".
        add("start " + std::to_string(sessionId) + (paused ? " paused" : ""));
    }
    void setQuality(int sessionId, int quality) override
    {
        add("quality " + std::to_string(sessionId) + " " + std::to_string(quality));
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void add(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace Receiver::Testing
