#include "XFixesCursor.h"

#include <cstdint>
#include <cstdio>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace KinetraCaptureTesting {

struct XFixesCursor::Connection {
    Display* display = nullptr;
    Window root = 0;
    int events = 0;
};

XFixesCursor::XFixesCursor() : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(nullptr);
    int error = 0;
    if (m_x->display == nullptr || !XFixesQueryExtension(m_x->display, &m_x->events, &error)) {
        std::fprintf(stderr, "XFixesCursor - no X display with XFIXES; the cursor reports nothing\n");
        if (m_x->display != nullptr)
            XCloseDisplay(m_x->display);
        m_x->display = nullptr;
        return;
    }
    m_x->root = DefaultRootWindow(m_x->display);
    XFixesSelectCursorInput(m_x->display, m_x->root, XFixesDisplayCursorNotifyMask);
    XFlush(m_x->display);
}

XFixesCursor::~XFixesCursor()
{
    if (m_x->display != nullptr)
        XCloseDisplay(m_x->display);
}

void XFixesCursor::update(const std::vector<std::shared_ptr<ICursorInfo>>&)
{
    m_modified = false;
    m_moved = false;
    if (m_x->display == nullptr)
        return;
    while (XPending(m_x->display) > 0) {
        XEvent event;
        XNextEvent(m_x->display, &event);
        if (event.type == m_x->events + XFixesCursorNotify)
            m_shapePending = true;
    }
    if (m_shapePending) {
        m_shapePending = false;
        readShape();
    }
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(m_x->display, m_x->root, &root, &child, &x, &y, &windowX, &windowY, &buttons) &&
        (x != m_position.x || y != m_position.y)) {
        m_position = {x, y};
        m_moved = true;
    }
}

void XFixesCursor::readShape()
{
    XFixesCursorImage* image = XFixesGetCursorImage(m_x->display);
    if (image == nullptr)
        return;
    Receiver::CursorShapeData shape;
    shape.hotSpot = {image->xhot, image->yhot};
    shape.width = image->width;
    shape.height = image->height;
    shape.xorBitsPerPixel = 32;
    shape.xorPixels.reserve(static_cast<std::size_t>(image->width) * image->height * 4);
    // Each pixel is premultiplied ARGB in the low 32 bits of a long.
    for (std::size_t i = 0; i < static_cast<std::size_t>(image->width) * image->height; ++i) {
        const auto pixel = static_cast<std::uint32_t>(image->pixels[i]);
        const std::uint32_t alpha = pixel >> 24;
        const auto straight = [alpha](std::uint32_t component) {
            return static_cast<std::uint8_t>(alpha == 0 ? 0 : (component * 255 + alpha / 2) / alpha);
        };
        shape.xorPixels.push_back(straight(pixel & 0xFF));
        shape.xorPixels.push_back(straight((pixel >> 8) & 0xFF));
        shape.xorPixels.push_back(straight((pixel >> 16) & 0xFF));
        shape.xorPixels.push_back(static_cast<std::uint8_t>(alpha));
    }
    XFree(image);
    m_shape = std::move(shape);
    m_modified = true;
}

} // namespace KinetraCaptureTesting
