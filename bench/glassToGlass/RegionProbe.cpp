/*
 * Reads a rectangle of the root window into a shared-memory image and compares such readings pixel
 * by pixel. open() accepts only a 24-bit display with the shared-memory extension; watch() then
 * clips the rectangle and makes an image of exactly that size, which grab() refills on each call
 * and copies out. A new watch() drops the earlier image first, so one segment at most is in use.
 * windowTitled() needs no watch.
 */
#include "bench/glassToGlass/RegionProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>

struct RegionProbe::X {
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int width = 0;
    int height = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;

    // The server is told to detach, and XSync waits until it has, before the image and this side's
    // mapping go. The null image afterwards makes a second call harmless and makes grab() return
    // false.
    void dropImage()
    {
        if (image) {
            XShmDetach(display, &shm);
            XSync(display, False);
            XDestroyImage(image);
            shmdt(shm.shmaddr);
            image = nullptr;
        }
    }

    ~X()
    {
        dropImage();
        if (display) {
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<RegionProbe> RegionProbe::open(const std::string& name, std::string& error)
{
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(name.c_str());
    if (!x->display) {
        error = "cannot open the display " + name;
        return nullptr;
    }
    const int screen = DefaultScreen(x->display);
    x->root = RootWindow(x->display, screen);
    x->visual = DefaultVisual(x->display, screen);
    x->width = DisplayWidth(x->display, screen);
    x->height = DisplayHeight(x->display, screen);
    if (DefaultDepth(x->display, screen) != 24 || !XShmQueryExtension(x->display)) {
        error = "the display " + name + " needs depth 24 and shared memory";
        return nullptr;
    }
    return std::unique_ptr<RegionProbe>(new RegionProbe(std::move(x)));
}

RegionProbe::RegionProbe(std::unique_ptr<X> x) : m_x(std::move(x)) {}

RegionProbe::~RegionProbe() = default;

namespace {

bool titled(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) && name && title == name;
    if (name) {
        XFree(name);
    }
    return same;
}

} // namespace

// Goes through the root's children in stacking order from the bottom, so of several windows with
// the title the lowest viewable one wins. Only the child itself and its direct children are
// compared.
std::optional<RegionProbe::Rect> RegionProbe::windowTitled(const std::string& title)
{
    X& x = *m_x;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.display, x.root, &rootReturn, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<Rect> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x.display, children[i], &attributes) || attributes.map_state != IsViewable) {
            continue;
        }
        Window client = children[i];
        if (!titled(x.display, client, title)) {
            // A window manager's frame holds the titled client one level down.
            Window* inner = nullptr;
            unsigned innerCount = 0;
            // Stays 0 when no inner window matches, which skips the geometry step below and moves
            // on to the next child.
            client = 0;
            if (XQueryTree(x.display, children[i], &rootReturn, &parent, &inner, &innerCount)) {
                for (unsigned j = 0; j < innerCount && !client; ++j) {
                    if (titled(x.display, inner[j], title)) {
                        client = inner[j];
                    }
                }
                if (inner) {
                    XFree(inner);
                }
            }
        }
        XWindowAttributes clientAttributes{};
        Window ignored = 0;
        int left = 0, top = 0;
        // The client's own origin (0, 0) is translated to the root, because the position in its
        // attributes is relative to its parent, which may be a frame.
        if (client && XGetWindowAttributes(x.display, client, &clientAttributes) &&
            XTranslateCoordinates(x.display, client, x.root, 0, 0, &left, &top, &ignored)) {
            found = Rect{left, top, clientAttributes.width, clientAttributes.height};
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

bool RegionProbe::watch(Rect rect)
{
    X& x = *m_x;
    x.dropImage();
    // Clipped because the server refuses to read outside the screen. On a screen 1920 wide, x =
    // -10 with width 50 becomes x = 0 with width 40; x = 2000 gives a negative width and returns
    // false.
    const int left = std::max(0, rect.x), top = std::max(0, rect.y);
    const int right = std::min(x.width, rect.x + rect.width), bottom = std::min(x.height, rect.y + rect.height);
    m_rect = Rect{left, top, right - left, bottom - top};
    if (m_rect.width <= 0 || m_rect.height <= 0) {
        m_rect = Rect{};
        return false;
    }
    x.image = XShmCreateImage(x.display, x.visual, 24, ZPixmap, nullptr, &x.shm, static_cast<unsigned>(m_rect.width),
                              static_cast<unsigned>(m_rect.height));
    if (!x.image) {
        return false;
    }
    x.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(x.image->bytes_per_line) * x.image->height, IPC_CREAT | 0600);
    x.shm.shmaddr = x.image->data = static_cast<char*>(shmat(x.shm.shmid, nullptr, 0));
    // Marked for removal straight away, so the segment goes with its last attachment even if the
    // process dies. Linux still lets the server attach it by id while this process holds it.
    shmctl(x.shm.shmid, IPC_RMID, nullptr);
    // The server writes the screen's pixels into the segment, so it needs write access.
    x.shm.readOnly = False;
    if (x.shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(x.display, &x.shm)) {
        x.image->data = nullptr;
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    // grab() reads each pixel as one uint32_t, which holds only at 32 bits per pixel; depth 24
    // alone does not promise that.
    return x.image->bits_per_pixel == 32;
}

bool RegionProbe::grab(std::vector<uint32_t>& pixels)
{
    X& x = *m_x;
    // Reading the root takes in the windows shown above it. The call waits for the server's reply,
    // so the pixels are in the segment when it returns.
    if (!x.image || !XShmGetImage(x.display, x.root, x.image, m_rect.x, m_rect.y, AllPlanes)) {
        return false;
    }
    pixels.resize(static_cast<size_t>(m_rect.width) * m_rect.height);
    for (int row = 0; row < m_rect.height; ++row) {
        // Rows are found by bytes_per_line, which may include padding, while the result is packed
        // without any.
        const auto* line =
            reinterpret_cast<const uint32_t*>(x.image->data + static_cast<size_t>(row) * x.image->bytes_per_line);
        std::copy(line, line + m_rect.width, pixels.begin() + static_cast<size_t>(row) * m_rect.width);
    }
    return true;
}

int RegionProbe::changedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int threshold)
{
    if (a.size() != b.size()) {
        return static_cast<int>(std::max(a.size(), b.size()));
    }
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint32_t p = a[i], q = b[i];
        // Shifts 0, 8 and 16 cover blue, green and red; the top byte is ignored. 0x102030 against
        // 0x102838 differs by 0, 8 and 8: unchanged at threshold 8, one changed pixel at threshold
        // 7, since the break counts a pixel once.
        for (int shift = 0; shift <= 16; shift += 8) {
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > threshold) {
                ++changed;
                break;
            }
        }
    }
    return changed;
}
