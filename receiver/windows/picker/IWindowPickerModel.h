#pragma once

#include <QSize>
#include <QString>

#include <memory>

namespace Utilities {
class Bitmap;
}

namespace Receiver {

class DisplayView;

// What the window picker asks about its sessions, by position (0 .. count - 1, the order the
// director passed the display views in). The director's form reads the display views and the
// director; tests give their own. UI thread, except bitmap, whose result the builder threads read.
class IWindowPickerModel {
public:
    virtual ~IWindowPickerModel() = default;

    virtual int count() const = 0;
    virtual DisplayView* view(int index) const = 0;
    // The session's whole current picture; may be empty.
    virtual std::shared_ptr<Utilities::Bitmap> bitmap(int index) const = 0;
    // The size of the view's widget, which sets the thumbnails' aspect.
    virtual QSize viewSize(int index) const = 0;
    virtual QString title(int index) const = 0;
    // Asked again whenever a digit picks a thumbnail.
    virtual bool isConnected(int index) const = 0;
    virtual bool isInActiveWindow(int index) const = 0;
};

} // namespace Receiver
