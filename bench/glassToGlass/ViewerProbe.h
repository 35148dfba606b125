#pragma once

// The viewer side of the glass-to-glass benchmark: finds the frame counter (FrameCounterCode) on
// the viewer's display, wherever the viewer's window shows it, and then reads it there from the
// root window through shared memory, a small picture per poll.
//
// Threads: one thread at a time.
#include "bench/glassToGlass/FrameCounterCode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ViewerProbe {
public:
    // Null with the reason when the display cannot be opened or has no shared memory.
    static std::unique_ptr<ViewerProbe> open(const std::string& display, std::string& error);
    ~ViewerProbe();
    ViewerProbe(const ViewerProbe&) = delete;
    ViewerProbe& operator=(const ViewerProbe&) = delete;

    // Looks for the counter on the whole screen; true when found (reads then look there).
    bool locate();
    // Where the counter's top-left corner was found; nothing before it was.
    std::optional<FrameCounterCode::Place> place() const;
    // The counter where it was found; nothing when it does not read cleanly now.
    std::optional<uint32_t> read();
    // The whole screen as a binary PPM, for the artefacts; false when it could not be written.
    bool screenshot(const std::string& path);

private:
    struct X;
    explicit ViewerProbe(std::unique_ptr<X> x);
    std::unique_ptr<X> m_x;
};
