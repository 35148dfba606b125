#include "XShmCapturer.h"

#include "Extensions/Kinetra/Pipeline/ProductionSync.h"
#include "utilities/Exception.h"
#include "utilities/RateControllers/IRateController.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <chrono>
#include <cstring>
#include <vector>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace KinetraCaptureTesting {

namespace {
constexpr std::size_t kPoolFrames = 3;
const MediaInfo kXOutput(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
} // namespace

// The display connection and the shared image; torn down in reverse order of making.
struct XShmCapturer::Connection {
    Display* display = nullptr;
    Window root = 0;
    int width = 0;
    int height = 0;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;

    ~Connection()
    {
        if (attached)
            XShmDetach(display, &segment);
        if (image)
            XDestroyImage(image);
        if (segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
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
    Visual* visual = found->visual;
    XFree(found);
    m_x->image = XShmCreateImage(m_x->display, visual, 24, ZPixmap, nullptr, &m_x->segment,
                                 static_cast<unsigned>(m_x->width), static_cast<unsigned>(m_x->height));
    if (!m_x->image || m_x->image->bits_per_pixel != 32)
        throw Utilities::Exception("XShmCapturer - no 32-bit shared image for the root window");
    // Private to this process and removed at once: it goes when the last attachment does.
    m_x->segment.shmid =
        shmget(IPC_PRIVATE, std::size_t(m_x->image->bytes_per_line) * std::size_t(m_x->height), IPC_CREAT | 0600);
    if (m_x->segment.shmid < 0)
        throw Utilities::Exception("XShmCapturer - no shared memory segment");
    m_x->segment.shmaddr = m_x->image->data = static_cast<char*>(shmat(m_x->segment.shmid, nullptr, 0));
    shmctl(m_x->segment.shmid, IPC_RMID, nullptr);
    if (m_x->segment.shmaddr == reinterpret_cast<char*>(-1))
        throw Utilities::Exception("XShmCapturer - shared memory cannot be attached");
    m_x->segment.readOnly = False;
    if (!XShmAttach(m_x->display, &m_x->segment))
        throw Utilities::Exception("XShmCapturer - the X server cannot attach the shared memory");
    m_x->attached = true;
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

VideoPoolCheckout XShmCapturer::capture(std::function<void()>)
{
    if (m_rateController)
        m_rateController->waitForNextUpdate();
    const auto captured = std::chrono::steady_clock::now();
    if (!XShmGetImage(m_x->display, m_x->root, m_x->image, 0, 0, AllPlanes))
        throw Utilities::Exception("XShmCapturer::capture - the root window could not be read");
    VideoPoolCheckout checkout = m_pool->checkout(std::chrono::milliseconds(250));
    if (!checkout)
        return {};
    IVideoFramePtr frame = checkout.getFrame();
    {
        VideoFrameAccessor access(frame.get(), MapMode::Write, true);
        FrameData& data = access.writable();
        for (int y = 0; y < m_x->height; ++y)
            std::memcpy(data.bits() + std::size_t(y) * data.bytesPerLine(),
                        m_x->image->data + std::size_t(y) * std::size_t(m_x->image->bytes_per_line),
                        std::size_t(m_x->width) * 4);
    }
    auto tracker =
        std::make_shared<BlockmapChangeTracker>(m_x->width, m_x->height, FrameOrientation::Default, Resolution16);
    tracker->markAllDirty();
    frame->setChangeTracker(tracker);
    frame->addTimestamp("capture", captured);
    return checkout;
}

bool XShmCapturer::refreshState(std::shared_ptr<ProductionSync> sync)
{
    m_config.productionSync = std::move(sync);
    return true;
}

} // namespace KinetraCaptureTesting
