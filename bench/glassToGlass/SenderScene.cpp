/*
 * Draws test content straight onto the root window, frame after frame, and records when each
 * numbered frame was finished. open() prepares everything the drawing needs, and the constructor
 * then starts the thread that runs run(), which from then on is the only user of the X connection.
 * Each frame draws the content first, then the counter over it, waits for the server and publishes
 * the time. Other threads reach the loop only through atomics: the content and stop flag going in,
 * the drawing times and last counter coming out.
 */
#include "bench/glassToGlass/SenderScene.h"

#include "bench/glassToGlass/FrameCounterCode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <random>

namespace {

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The deadline is absolute, so a sleep cut short by a signal can be repeated without lengthening
// the wait.
void sleepUntil(int64_t ns)
{
    timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

const char* const kWords[] = {"the",     "frame",  "counter", "sender", "display", "scrolls", "while", "text",
                              "arrives", "at",     "viewer",  "window", "packet",  "queue",   "timer", "line",
                              "buffer",  "update", "region",  "pixel",  "encoder", "decoder", "glass", "delay",
                              "0x3f2a",  "42",     "ok",      "error:", "done.",   "[info]",  "->",    "|"};

} // namespace

struct SenderScene::X {
    Display* display = nullptr;
    Window root = 0;
    GC gc = nullptr;
    int width = 0;
    int height = 0;
    XFontStruct* font = nullptr;
    XShmSegmentInfo shm{};
    XImage* texture = nullptr; // twice the screen each way, panned over
    std::vector<uint8_t> counterPixels;
    XImage* counter = nullptr;
    // A fixed seed gives the same sequence of text lines on every run.
    std::mt19937 random{20261217};

    ~X()
    {
        if (counter) {
            counter->data = nullptr; // the vector owns it
            XDestroyImage(counter);
        }
        if (texture) {
            XShmDetach(display, &shm);
            XDestroyImage(texture);
            shmdt(shm.shmaddr);
        }
        if (font) {
            XFreeFont(display, font);
        }
        if (gc) {
            XFreeGC(display, gc);
        }
        if (display) {
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<SenderScene> SenderScene::open(const std::string& name, double framesPerSecond, std::string& error)
{
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(name.c_str());
    if (!x->display) {
        error = "cannot open the sender's display " + name;
        return nullptr;
    }
    const int screen = DefaultScreen(x->display);
    x->root = RootWindow(x->display, screen);
    x->width = DisplayWidth(x->display, screen);
    x->height = DisplayHeight(x->display, screen);
    Visual* visual = DefaultVisual(x->display, screen);
    if (DefaultDepth(x->display, screen) != 24 || !XShmQueryExtension(x->display)) {
        error = "the sender's display needs depth 24 and shared memory";
        return nullptr;
    }
    XGCValues values{};
    // Otherwise each XCopyArea in drawText() would queue an event, and nothing here reads the
    // event queue.
    values.graphics_exposures = False;
    x->gc = XCreateGC(x->display, x->root, GCGraphicsExposures, &values);
    x->font = XLoadQueryFont(x->display, "fixed");
    if (x->font) {
        XSetFont(x->display, x->gc, x->font->fid);
    }
    x->texture = XShmCreateImage(x->display, visual, 24, ZPixmap, nullptr, &x->shm, 2 * x->width, 2 * x->height);
    if (!x->texture) {
        error = "cannot make a shared-memory image";
        return nullptr;
    }
    x->shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(x->texture->bytes_per_line) * x->texture->height, IPC_CREAT | 0600);
    x->shm.shmaddr = x->texture->data = static_cast<char*>(shmat(x->shm.shmid, nullptr, 0));
    // The segment now lives only as long as something is attached to it, so none is left behind if
    // the process dies. Linux still lets the server attach by id while this process is attached.
    shmctl(x->shm.shmid, IPC_RMID, nullptr);
    // The server only reads the texture; the pixels are written from this side.
    x->shm.readOnly = True;
    if (x->shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(x->display, &x->shm)) {
        error = "cannot attach shared memory to the sender's display";
        x->texture->data = nullptr;
        XDestroyImage(x->texture);
        x->texture = nullptr;
        return nullptr;
    }
    // A picture with smooth colour fields, edges and fine grain, like a camera's: every pixel of
    // the screen changes as it pans, and it does not compress to nothing.
    std::mt19937 grain(5);
    for (int y = 0; y < x->texture->height; ++y) {
        auto* line =
            reinterpret_cast<uint32_t*>(x->texture->data + static_cast<size_t>(y) * x->texture->bytes_per_line);
        for (int column = 0; column < x->texture->width; ++column) {
            const double u = column / 211.0, v = y / 157.0;
            const double r = 128 + 90 * std::sin(u + 0.7 * std::sin(v * 1.3));
            const double g = 128 + 90 * std::sin(v * 1.1 + 0.5 * std::cos(u * 0.8) + 2);
            // Blocks of 64 by 48 pixels alternate between the full blue swing of 90 and 54, which
            // makes the hard edges.
            const double b = 128 + 90 * std::sin((u + v) * 0.6 + 4) * (((column / 64 + y / 48) & 1) ? 1.0 : 0.6);
            // One value from -12 to 12 is added to all three channels, so the grain changes
            // brightness rather than hue. With a swing of at most 90 around 128, channels stay
            // between 26 and 230.
            const int n = static_cast<int>(grain() % 25) - 12;
            auto clamp = [n](double c) { return static_cast<uint32_t>(std::fmin(255, std::fmax(0, c + n))); };
            line[column] = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
        }
    }
    x->counterPixels.assign(static_cast<size_t>(FrameCounterCode::kWidth) * FrameCounterCode::kHeight * 4, 0);
    // The image borrows the vector's buffer, so counterPixels must not be resized while the image
    // exists; run() redraws the code in that buffer for each frame.
    x->counter = XCreateImage(x->display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(x->counterPixels.data()),
                              FrameCounterCode::kWidth, FrameCounterCode::kHeight, 32, FrameCounterCode::kWidth * 4);
    // A white desktop to start from.
    XSetForeground(x->display, x->gc, WhitePixel(x->display, screen));
    XFillRectangle(x->display, x->root, x->gc, 0, 0, x->width, x->height);
    XSync(x->display, False);
    return std::unique_ptr<SenderScene>(new SenderScene(std::move(x), framesPerSecond));
}

// The period is cut to whole nanoseconds: 60 frames a second gives 16666666. The thread starts in
// the body, after every slot holds -1, so run() never meets an unset one.
SenderScene::SenderScene(std::unique_ptr<X> x, double framesPerSecond)
    : m_x(std::move(x)), m_periodNs(static_cast<int64_t>(1e9 / framesPerSecond)), m_drawnAt(kKept)
{
    for (auto& t : m_drawnAt) {
        t.store(-1, std::memory_order_relaxed);
    }
    m_thread = std::thread([this] { run(); });
}

// The join comes before the members are destroyed, as the thread still uses m_x. It can wait for
// the current frame and the sleep after it.
SenderScene::~SenderScene()
{
    m_stop = true;
    m_thread.join();
}

int SenderScene::width() const
{
    return m_x->width;
}

int SenderScene::height() const
{
    return m_x->height;
}

// The times form a ring of 1048576 slots. With 1048580 as the last counter, 5 is still kept, but 4
// gives -1, because 1048580 went into slot 4 as well. A counter above the last one also gives -1.
int64_t SenderScene::drawnAt(uint32_t counter) const
{
    const int64_t last = m_last.load();
    if (last < 0 || counter > last || last - counter >= static_cast<int64_t>(kKept)) {
        return -1;
    }
    return m_drawnAt[counter % kKept].load();
}

void SenderScene::run()
{
    int64_t next = nowNs();
    uint64_t frame = 0;
    Content shown = m_content.load();
    while (!m_stop.load()) {
        const Content content = m_content.load();
        // Compared with what is on the screen, so old content is wiped once per switch. A switch
        // to Still also draws one more counter before the loop goes idle.
        const bool changed = content != shown;
        if (changed) {
            shown = content;
            XSetForeground(m_x->display, m_x->gc, 0xFFFFFF);
            XFillRectangle(m_x->display, m_x->root, m_x->gc, 0, 0, m_x->width, m_x->height);
        }
        // frame > 0 lets a scene that is Still from its first pass draw its one counter.
        if (content == Content::Still && !changed && frame > 0) {
            // Nothing is drawn, not even the same pixels again: a sender may count those as damage.
            XSync(m_x->display, False);
            sleepUntil(nowNs() + m_periodNs);
            continue;
        }
        if (content == Content::Text) {
            drawText();
        } else if (content == Content::Picture) {
            drawPicture(frame);
        }
        // The counter wraps to 0 after the largest value the code can show, while frame keeps
        // counting and the pan goes on smoothly.
        const auto counter = static_cast<uint32_t>(frame % (FrameCounterCode::kMaxValue + 1));
        FrameCounterCode::draw(counter, m_x->counterPixels.data(), FrameCounterCode::kWidth * 4, 0, 0);
        XPutImage(m_x->display, m_x->root, m_x->gc, m_x->counter, 0, 0, kCounterX, kCounterY, FrameCounterCode::kWidth,
                  FrameCounterCode::kHeight);
        XSync(m_x->display, False);
        // The time is stored before the counter is published, so a thread that sees the new m_last
        // finds its time already in the slot.
        m_drawnAt[counter % kKept].store(nowNs());
        m_last.store(counter);
        ++frame;
        next += m_periodNs;
        const int64_t now = nowNs();
        // At a period of 16 ms, a deadline missed by 10 ms is kept and the next sleep is shorter,
        // which holds the average rate; one missed by 20 ms restarts the schedule from now. The
        // first frame after a Still spell restarts it too, as next does not advance there.
        if (next < now - m_periodNs) {
            next = now; // fell behind (a loaded machine): no burst to catch up
        }
        sleepUntil(next);
    }
}

void SenderScene::drawText()
{
    X& x = *m_x;
    const int lineHeight = x.font ? x.font->ascent + x.font->descent : 13;
    // The scrolled area starts 8 pixels below the counter, so the copy never moves the counter's
    // pixels.
    const int top = kCounterY + FrameCounterCode::kHeight + 8;
    // A terminal printing a line: everything below the counter moves up by one line.
    XCopyArea(x.display, x.root, x.root, x.gc, 0, top + lineHeight, x.width, x.height - top - lineHeight, 0, top);
    XSetForeground(x.display, x.gc, 0xFFFFFF);
    XFillRectangle(x.display, x.root, x.gc, 0, x.height - lineHeight, x.width, lineHeight);
    std::string line;
    const size_t columns = static_cast<size_t>(x.width / (x.font ? x.font->max_bounds.width : 6)) - 2;
    // Between a third of the columns and just under all of them. A width of 1920 with 6-pixel
    // glyphs gives 318 columns and lengths from 106 to 317. The words overshoot this, and the
    // resize cuts the last one.
    const size_t length = columns / 3 + x.random() % (columns * 2 / 3);
    while (line.size() < length) {
        line += kWords[x.random() % (sizeof(kWords) / sizeof(kWords[0]))];
        line += ' ';
    }
    line.resize(length);
    XSetForeground(x.display, x.gc, 0x202020);
    if (x.font) {
        // The baseline sits one descent above the bottom edge, so the letters' tails fit inside
        // the strip just cleared.
        XDrawString(x.display, x.root, x.gc, 4, x.height - x.font->descent, line.data(), static_cast<int>(line.size()));
    } else {
        // No core font: a glyph-sized mark per letter.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != ' ') {
                XFillRectangle(x.display, x.root, x.gc, 4 + static_cast<int>(i) * 6, x.height - 11, 4, 8);
            }
        }
    }
}

void SenderScene::drawPicture(uint64_t frame)
{
    X& x = *m_x;
    // The camera pans along a slow Lissajous path over the texture.
    const double t = static_cast<double>(frame);
    // The offset runs from 0 to one screen width, so the view stays inside a texture twice that
    // wide; the height works alike. At frame 0 on 1920 by 1080 it is (960, 994). The different
    // divisors, 97 and 61, keep the two axes out of step.
    const int sx = static_cast<int>((x.width / 2.0) * (1 + std::sin(t / 97.0)));
    const int sy = static_cast<int>((x.height / 2.0) * (1 + std::sin(t / 61.0 + 1)));
    // No completion event is asked for: the texture is not written again after open(), so there is
    // no need to know when the server has read it.
    XShmPutImage(x.display, x.root, x.gc, x.texture, sx, sy, 0, 0, x.width, x.height, False);
}
