#pragma once

#include "DisplayModelComponent.h"

#include <QSize>

namespace Receiver {

// The remote display's resolution. Any thread.
class IResolutionState : public DisplayModelComponent<IResolutionState> {
    Q_OBJECT

public:
    using DisplayModelComponent<IResolutionState>::DisplayModelComponent;

    virtual QSize getResolution() const = 0;
    // resizePrimarySurface: whether the decoder's primary surface follows.
    virtual void setResolution(int width, int height, bool resizePrimarySurface) = 0;

signals:
    void signalResolutionModified(int width, int height);
};

} // namespace Receiver
