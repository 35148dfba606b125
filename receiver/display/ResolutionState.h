#pragma once

#include "IResolutionState.h"

#include <mutex>

namespace Receiver {

// The remote display's resolution as the receiver knows it. Any thread: width and height are read
// and written under a recursive lock, the decoder's primary surface is resized while it is held,
// and signalResolutionModified is emitted after it is released, on every setResolution. A size over
// DesktopSizeLimit is refused with a WARN line and changes nothing.
class ResolutionState : public IResolutionState {
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 1920;
    static constexpr int kInitialHeight = 1200;

    explicit ResolutionState(IDisplayModel* parent);

    // Sets the initial resolution and resizes the primary surface to it.
    void initialize() override;
    QSize getResolution() const override;
    void setResolution(int width, int height, bool resizePrimarySurface) override;

private:
    mutable std::recursive_mutex m_mutex;
    int m_width = 0;
    int m_height = 0;
};

} // namespace Receiver
