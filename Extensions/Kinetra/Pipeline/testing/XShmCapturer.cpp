#include "XShmCapturer.h"

#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "utilities/Exception.h"
#include "utilities/RateControllers/IRateController.h"
#include "utilities/Statistics/StageTrace.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace KinetraCaptureTesting {

namespace {
constexpr std::size_t kPoolFrames = 3;
const MediaInfo kXOutput(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);

// A private shared-memory segment for the X server to write into, removed at once so that it goes
// with the last attachment.
void attachSegment(Display* display, XShmSegmentInfo& segment, std::size_t bytes)
{
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0)
        throw Utilities::Exception("XShmCapturer - no shared memory segment");
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (segment.shmaddr == reinterpret_cast<char*>(-1))
        throw Utilities::Exception("XShmCapturer - shared memory cannot be attached");
    segment.readOnly = False;
    if (!XShmAttach(display, &segment))
        throw Utilities::Exception("XShmCapturer - the X server cannot attach the shared memory");
}

bool attached(const XShmSegmentInfo& segment)
{
    return segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*>(-1);
}
} // namespace

// The display connection, the screen's shared image (the copy frames are filled from), the segment
// a damaged box is read into first and the damage object; torn down in reverse order of making.
struct XShmCapturer::Connection {
    Display* display = nullptr;
    Window root = 0;
    int width = 0;
    int height = 0;
    Visual* visual = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo screen{};
    XShmSegmentInfo box{};
    int damageEvent = 0;
    Damage damage = 0;
    XserverRegion parts = 0;

    ~Connection()
    {
        if (parts)
            XFixesDestroyRegion(display, parts);
        if (damage)
            XDamageDestroy(display, damage);
        for (XShmSegmentInfo* segment : {&box, &screen}) {
            if (attached(*segment)) {
                XShmDetach(display, segment);
                shmdt(segment->shmaddr);
            }
        }
        if (image) {
            // The pixels are the segment's, not the image's to free.
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (display)
            XCloseDisplay(display);
    }
};

XShmCapturer::XShmCapturer(CapturerConfig config)
    : m_config(std::move(config)), m_x(std::make_unique<Connection>()), m_device(std::make_shared<RawHardwareDevice>())
{
    m_x->display = XOpenDisplay(nullptr);
    if (!m_x->display)
        throw Utilities::Exception("XShmCapturer - cannot open the X display");
    if (!XShmQueryExtension(m_x->display))
        throw Utilities::Exception("XShmCapturer - the X display has no shared-memory extension");
    int damageError = 0;
    if (!XDamageQueryExtension(m_x->display, &m_x->damageEvent, &damageError))
        throw Utilities::Exception("XShmCapturer - the X display has no damage extension");
    const int screen = DefaultScreen(m_x->display);
    m_x->root = RootWindow(m_x->display, screen);
    m_x->width = DisplayWidth(m_x->display, screen);
    m_x->height = DisplayHeight(m_x->display, screen);
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 24;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found =
        XGetVisualInfo(m_x->display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    if (!found || count == 0)
        throw Utilities::Exception("XShmCapturer - the X display has no 24-bit true-colour visual");
    m_x->visual = found->visual;
    XFree(found);
    m_x->image = XShmCreateImage(m_x->display, m_x->visual, 24, ZPixmap, nullptr, &m_x->screen,
                                 static_cast<unsigned>(m_x->width), static_cast<unsigned>(m_x->height));
    if (!m_x->image || m_x->image->bits_per_pixel != 32)
        throw Utilities::Exception("XShmCapturer - no 32-bit shared image for the root window");
    const std::size_t bytes = std::size_t(m_x->image->bytes_per_line) * std::size_t(m_x->height);
    attachSegment(m_x->display, m_x->screen, bytes);
    m_x->image->data = m_x->screen.shmaddr;
    attachSegment(m_x->display, m_x->box, bytes);
    // The root window's damage includes what its children draw; one notification each time it
    // turns from none to some.
    m_x->damage = XDamageCreate(m_x->display, m_x->root, XDamageReportNonEmpty);
    m_x->parts = XFixesCreateRegion(m_x->display, nullptr, 0);
    XSync(m_x->display, False);

    const FrameInfo::Size size{static_cast<unsigned>(m_x->width), static_cast<unsigned>(m_x->height)};
    m_frameInfo = createFrameInfo(size, size, kXOutput);
    std::vector<IVideoFramePtr> frames;
    for (std::size_t i = 0; i < kPoolFrames; ++i)
        frames.push_back(MediaFactory::createMedia(FrameData(m_frameInfo)));
    m_pool = std::make_shared<VideoFramePool>(frames);
}

XShmCapturer::~XShmCapturer() = default;

SourceInfo XShmCapturer::getSourceInfo()
{
    SourceInfo info;
    info.id = m_config.id;
    info.rect = {0, 0, m_x->width, m_x->height};
    info.primary = true;
    info.name = kName;
    return info;
}

MediaInfo XShmCapturer::getOutputFormat()
{
    return kXOutput;
}

void XShmCapturer::setRateController(std::shared_ptr<Utilities::IRateController> controller)
{
    m_rateController = std::move(controller);
}

std::vector<std::array<int, 4>> XShmCapturer::waitForDamage()
{
    Display* display = m_x->display;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStillWaitMs);
    for (;;) {
        // The notifications only wake this wait: what changed is the damage taken from the server.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        XDamageSubtract(display, m_x->damage, None, m_x->parts);
        int count = 0;
        XRectangle* rectangles = XFixesFetchRegion(display, m_x->parts, &count);
        std::vector<std::array<int, 4>> rects;
        for (int i = 0; i < count; ++i)
            rects.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
        if (rectangles)
            XFree(rectangles);
        if (!rects.empty())
            return rects;
        // The reply's round trip may have queued a notification already read from the socket.
        if (XQLength(display) > 0)
            continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {};
        pollfd wake{ConnectionNumber(display), POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(left)) == 0)
            return {};
    }
}

XShmCapturer::Box XShmCapturer::readDamaged(const std::vector<std::array<int, 4>>& rects)
{
    int left = m_x->width, top = m_x->height, right = 0, bottom = 0;
    for (const auto& r : rects) {
        left = std::min(left, std::max(0, r[0]));
        top = std::min(top, std::max(0, r[1]));
        right = std::max(right, std::min(m_x->width, r[0] + r[2]));
        bottom = std::max(bottom, std::min(m_x->height, r[1] + r[3]));
    }
    if (left >= right || top >= bottom)
        return Box{0, 0, 0, 0};
    // A box of most of the screen is read straight into the screen's copy: one copy, not two.
    if (2 * std::int64_t(right - left) * (bottom - top) >= std::int64_t(m_x->width) * m_x->height) {
        if (!XShmGetImage(m_x->display, m_x->root, m_x->image, 0, 0, AllPlanes))
            throw Utilities::Exception("XShmCapturer::readDamaged - the root window could not be read");
        return Box{left, top, right, bottom};
    }
    XImage* box = XShmCreateImage(m_x->display, m_x->visual, 24, ZPixmap, m_x->box.shmaddr, &m_x->box,
                                  static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
    if (!box)
        throw Utilities::Exception("XShmCapturer::readDamaged - no shared image for the damaged box");
    const bool read = XShmGetImage(m_x->display, m_x->root, box, left, top, AllPlanes);
    if (read) {
        const std::size_t pitch = std::size_t(m_x->image->bytes_per_line);
        for (int y = top; y < bottom; ++y)
            std::memcpy(m_x->image->data + std::size_t(y) * pitch + std::size_t(left) * 4,
                        box->data + std::size_t(y - top) * std::size_t(box->bytes_per_line),
                        std::size_t(right - left) * 4);
    }
    box->data = nullptr;
    XDestroyImage(box);
    if (!read)
        throw Utilities::Exception("XShmCapturer::readDamaged - the damaged box could not be read");
    return Box{left, top, right, bottom};
}

void XShmCapturer::fill(IVideoFrame& frame)
{
    const unsigned now = m_captures;
    auto filled =
        std::find_if(m_filled.begin(), m_filled.end(),
                     [&frame](const std::pair<const IVideoFrame*, unsigned>& f) { return f.first == &frame; });
    Box copy{0, 0, m_x->width, m_x->height};
    // The boxes of every capture since the frame was filled, when none has been forgotten.
    if (filled != m_filled.end() && !m_read.empty() && m_read.front().first <= filled->second + 1) {
        copy = Box{m_x->width, m_x->height, 0, 0};
        for (const auto& read : m_read) {
            if (read.first > filled->second && read.second[0] < read.second[2]) {
                copy = Box{std::min(copy[0], read.second[0]), std::min(copy[1], read.second[1]),
                           std::max(copy[2], read.second[2]), std::max(copy[3], read.second[3])};
            }
        }
    }
    if (filled == m_filled.end())
        filled = m_filled.insert(m_filled.end(), {&frame, now});
    filled->second = now;
    if (copy[0] >= copy[2] || copy[1] >= copy[3])
        return;
    VideoFrameAccessor access(&frame, MapMode::Write, true);
    FrameData& data = access.writable();
    const std::size_t pitch = std::size_t(m_x->image->bytes_per_line);
    for (int y = copy[1]; y < copy[3]; ++y)
        std::memcpy(data.bits() + std::size_t(y) * data.bytesPerLine() + std::size_t(copy[0]) * 4,
                    m_x->image->data + std::size_t(y) * pitch + std::size_t(copy[0]) * 4,
                    std::size_t(copy[2] - copy[0]) * 4);
}

VideoPoolCheckout XShmCapturer::capture(std::function<void()>)
{
    if (m_rateController)
        m_rateController->waitForNextUpdate();
    std::vector<std::array<int, 4>> damaged;
    const bool due = m_captures++ % kSweepEvery == 0;
    if (!due)
        damaged = waitForDamage();
    const bool sweep = due || damaged.empty();
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::CaptureStart, m_captures);
    const auto captured = std::chrono::steady_clock::now();
    Box read{0, 0, m_x->width, m_x->height};
    if (sweep) {
        // Whatever was damaged so far is in this read.
        XDamageSubtract(m_x->display, m_x->damage, None, None);
        if (!XShmGetImage(m_x->display, m_x->root, m_x->image, 0, 0, AllPlanes))
            throw Utilities::Exception("XShmCapturer::capture - the root window could not be read");
    } else {
        read = readDamaged(damaged);
    }
    m_read.emplace_back(m_captures, read);
    if (m_read.size() > 2 * kPoolFrames)
        m_read.erase(m_read.begin());
    VideoPoolCheckout checkout = m_pool->checkout(std::chrono::milliseconds(250));
    if (!checkout) {
        // The damage is gone from the server and the screen's copy has the pixels; only the marks
        // are left to give.
        m_owedWhole = m_owedWhole || sweep;
        m_owed.insert(m_owed.end(), damaged.begin(), damaged.end());
        return {};
    }
    IVideoFramePtr frame = checkout.getFrame();
    fill(*frame);
    auto tracker =
        std::make_shared<BlockmapChangeTracker>(m_x->width, m_x->height, FrameOrientation::Default, Resolution16);
    if (sweep || m_owedWhole)
        tracker->markAllDirty();
    damaged.insert(damaged.end(), m_owed.begin(), m_owed.end());
    m_owed.clear();
    m_owedWhole = false;
    for (const auto& r : damaged) {
        const int left = std::max(0, r[0]), top = std::max(0, r[1]);
        const int right = std::min(m_x->width, r[0] + r[2]), bottom = std::min(m_x->height, r[1] + r[3]);
        if (!sweep && left < right && top < bottom)
            tracker->addDirty(left, top, right - left, bottom - top);
    }
    frame->setChangeTracker(tracker);
    frame->addTimestamp("capture", captured);
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::CaptureEnd, m_captures);
    return checkout;
}

bool XShmCapturer::refreshState(std::shared_ptr<ProductionSync> sync)
{
    m_config.productionSync = std::move(sync);
    return true;
}

} // namespace KinetraCaptureTesting
