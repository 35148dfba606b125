#pragma once

#include "receiver/windows/IScreenGeometry.h"

namespace Receiver {

// The screens as Qt knows them now: every call asks QGuiApplication::screens(); a null entry
// answers 0. UI thread.
class ScreenGeometry : public IScreenGeometry {
public:
    int getNumScreens() const override;
    int getScreenCoordinateX(int index) const override;
    int getScreenCoordinateY(int index) const override;
    int getScreenWidth(int index) const override;
    int getScreenHeight(int index) const override;
};

} // namespace Receiver
