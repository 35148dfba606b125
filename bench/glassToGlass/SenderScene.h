#pragma once

// The test X client of the glass-to-glass benchmark: on the sender's display it draws, at a fixed
// frame rate, either a scrolling text desktop (a terminal printing a line per frame) or a
// full-screen moving picture (a textured picture panning under the camera), and over either a
// frame counter (FrameCounterCode) at a fixed place; or, still, a white desktop with one counter
// that then stays as it is (for the windows of other clients, which the root's drawing never
// covers, to be the only change). For every counter it keeps the time the X
// server had drawn it (after XSync), on CLOCK_MONOTONIC, which the viewer side's probe shares.
//
// Threads: the drawing runs on a thread of its own; the accessors are for any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class SenderScene {
public:
    enum class Content { Text, Picture, Still };
    static constexpr int kCounterX = 48;
    static constexpr int kCounterY = 40;

    // Opens the display; null with the reason when it cannot (no display, no shared memory).
    static std::unique_ptr<SenderScene> open(const std::string& display, double framesPerSecond, std::string& error);
    ~SenderScene();
    SenderScene(const SenderScene&) = delete;
    SenderScene& operator=(const SenderScene&) = delete;

    void setContent(Content content) { m_content = content; }
    // The last counter drawn; -1 before the first.
    int64_t lastCounter() const { return m_last.load(); }
    // When counter was drawn (ns, CLOCK_MONOTONIC); -1 when it has not been or is too old to keep.
    int64_t drawnAt(uint32_t counter) const;

    int width() const;
    int height() const;

private:
    struct X;
    explicit SenderScene(std::unique_ptr<X> x, double framesPerSecond);
    void run();
    void drawText();
    void drawPicture(uint64_t frame);

    std::unique_ptr<X> m_x;
    const int64_t m_periodNs;
    std::atomic<Content> m_content{Content::Text};
    std::atomic<int64_t> m_last{-1};
    static constexpr size_t kKept = 1u << 20;
    std::vector<std::atomic<int64_t>> m_drawnAt;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
