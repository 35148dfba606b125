#pragma once

// A rectangle of an X display's screen, read through shared memory as often as the caller asks: the
// key-to-photon rows watch the line a terminal echoes a key on, on the sender's display (the key
// reached the terminal) and in the viewer's window (its picture came back). It also finds a
// top-level window by its title, for displays without a window manager.
//
// Threads: one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RegionProbe {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Null with the reason when the display cannot be opened or has no shared memory at depth 24.
    static std::unique_ptr<RegionProbe> open(const std::string& display, std::string& error);
    ~RegionProbe();
    RegionProbe(const RegionProbe&) = delete;
    RegionProbe& operator=(const RegionProbe&) = delete;

    // Where the viewable top-level window titled title is on the screen (its inside, without its
    // border); nothing when there is none. A window manager's frame is looked through to its client.
    std::optional<Rect> windowTitled(const std::string& title);

    // Reads rect (clipped to the screen) from now on; false when nothing of it is on the screen or
    // no shared image could be made for it.
    bool watch(Rect rect);
    const Rect& watched() const { return m_rect; }
    // The watched rectangle's pixels now, 0x00RRGGBB row by row; false when they could not be read.
    bool grab(std::vector<uint32_t>& pixels);

    // How many pixels of two grabs of one rectangle differ by more than threshold in a colour
    // channel; a size mismatch counts every pixel.
    static int changedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int threshold);

private:
    struct X;
    explicit RegionProbe(std::unique_ptr<X> x);
    std::unique_ptr<X> m_x;
    Rect m_rect;
};
