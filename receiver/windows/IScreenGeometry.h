#pragma once

namespace Receiver {

// The local screens, by index into the application's screen list (UI thread). An index must lie
// within the list.
class IScreenGeometry {
public:
    virtual ~IScreenGeometry() = default;
    virtual int getNumScreens() const = 0;
    virtual int getScreenCoordinateX(int index) const = 0;
    virtual int getScreenCoordinateY(int index) const = 0;
    virtual int getScreenWidth(int index) const = 0;
    virtual int getScreenHeight(int index) const = 0;
};

} // namespace Receiver
