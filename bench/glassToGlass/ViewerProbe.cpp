/*
 * Looks at an X display's root window in two ways: whole-screen grabs through XGetImage, for
 * finding the counter and for screenshots, and a small shared-memory image for repeated polling.
 * locate() has to succeed once before read() or place() gives anything, since it sets the position
 * both use. X holds the connection, the shared image and that position, and its destructor
 * releases them.
 */
#include "bench/glassToGlass/ViewerProbe.h"

#include "bench/glassToGlass/FrameCounterCode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>

struct ViewerProbe::X {
    Display* display = nullptr;
    Window root = 0;
    int width = 0;
    int height = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr; // the counter's area
    // Stays -1 until locate() finds the counter. place() and read() test x alone, because locate()
    // sets both together.
    int x = -1;
    int y = -1;

    // open() relies on this for its early returns, so it accepts a half-made state where image or
    // display is still null. The server detaches while the connection is still open, and shmdt is
    // a step of its own because XDestroyImage does not free a shared-memory image's pixels.
    ~X()
    {
        if (image) {
            XShmDetach(display, &shm);
            XDestroyImage(image);
            shmdt(shm.shmaddr);
        }
        if (display) {
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<ViewerProbe> ViewerProbe::open(const std::string& name, std::string& error)
{
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(name.c_str());
    if (!x->display) {
        error = "cannot open the viewer's display " + name;
        return nullptr;
    }
    const int screen = DefaultScreen(x->display);
    x->root = RootWindow(x->display, screen);
    x->width = DisplayWidth(x->display, screen);
    x->height = DisplayHeight(x->display, screen);
    if (DefaultDepth(x->display, screen) != 24 || !XShmQueryExtension(x->display)) {
        error = "the viewer's display needs depth 24 and shared memory";
        return nullptr;
    }
    x->image = XShmCreateImage(x->display, DefaultVisual(x->display, screen), 24, ZPixmap, nullptr, &x->shm,
                               FrameCounterCode::kWidth, FrameCounterCode::kHeight);
    if (!x->image) {
        error = "cannot make a shared-memory image";
        return nullptr;
    }
    x->shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(x->image->bytes_per_line) * x->image->height, IPC_CREAT | 0600);
    x->shm.shmaddr = x->image->data = static_cast<char*>(shmat(x->shm.shmid, nullptr, 0));
    // Marked for removal already here, so the kernel frees the segment after the last detach even
    // if the process dies early. Linux still allows attaching by id after the mark, which the
    // XShmAttach below needs.
    shmctl(x->shm.shmid, IPC_RMID, nullptr);
    x->shm.readOnly = False;
    if (x->shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(x->display, &x->shm)) {
        error = "cannot attach shared memory to the viewer's display";
        x->image->data = nullptr;
        XDestroyImage(x->image);
        x->image = nullptr;
        return nullptr;
    }
    return std::unique_ptr<ViewerProbe>(new ViewerProbe(std::move(x)));
}

ViewerProbe::ViewerProbe(std::unique_ptr<X> x) : m_x(std::move(x)) {}

ViewerProbe::~ViewerProbe() = default;

bool ViewerProbe::locate()
{
    X& x = *m_x;
    XImage* whole = XGetImage(x.display, x.root, 0, 0, x.width, x.height, AllPlanes, ZPixmap);
    if (!whole) {
        return false;
    }
    // Depth 24 does not promise four bytes per pixel, so any other packing counts as not found.
    const auto place = whole->bits_per_pixel == 32
                           ? FrameCounterCode::locate(reinterpret_cast<const uint8_t*>(whole->data),
                                                      whole->bytes_per_line, whole->width, whole->height)
                           : std::nullopt;
    XDestroyImage(whole);
    if (!place) {
        return false;
    }
    // Reached only after a successful search: a failed one leaves the last place found in use.
    x.x = place->x;
    x.y = place->y;
    return true;
}

std::optional<FrameCounterCode::Place> ViewerProbe::place() const
{
    if (m_x->x < 0) {
        return std::nullopt;
    }
    return FrameCounterCode::Place{m_x->x, m_x->y};
}

std::optional<uint32_t> ViewerProbe::read()
{
    X& x = *m_x;
    if (x.x < 0 || !XShmGetImage(x.display, x.root, x.image, x.x, x.y, AllPlanes)) {
        return std::nullopt;
    }
    // The image holds just the counter's area, so the counter starts at 0, 0 in it, not at its
    // place on the screen.
    return FrameCounterCode::read(reinterpret_cast<const uint8_t*>(x.image->data), x.image->bytes_per_line,
                                  x.image->width, x.image->height, 0, 0);
}

bool ViewerProbe::screenshot(const std::string& path)
{
    X& x = *m_x;
    XImage* whole = XGetImage(x.display, x.root, 0, 0, x.width, x.height, AllPlanes, ZPixmap);
    if (!whole) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    if (file) {
        std::fprintf(file, "P6\n%d %d\n255\n", whole->width, whole->height);
        for (int row = 0; row < whole->height && written; ++row) {
            for (int column = 0; column < whole->width; ++column) {
                // XGetPixel hides the image's byte order and row padding. The shifts take red from
                // the high byte: 0x123456 is written as 0x12, 0x34, 0x56.
                const unsigned long p = XGetPixel(whole, column, row);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                written = std::fwrite(rgb, 1, 3, file) == 3;
            }
        }
        // fclose stands first so that the file is closed even after a failed write; its own
        // failure counts too, as buffered bytes may only reach the disk here.
        written = std::fclose(file) == 0 && written;
    }
    XDestroyImage(whole);
    return written;
}
