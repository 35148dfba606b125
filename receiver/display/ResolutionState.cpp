#include "ResolutionState.h"

#include "DesktopSizeLimit.h"
#include "IDecoderState.h"
#include "IDisplayModel.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

ResolutionState::ResolutionState(IDisplayModel* parent) : IResolutionState(parent) {}

void ResolutionState::initialize()
{
    setResolution(kInitialWidth, kInitialHeight, true);
}

QSize ResolutionState::getResolution() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return QSize(m_width, m_height);
}

void ResolutionState::setResolution(int width, int height, bool resizePrimarySurface)
{
    const std::string refusal = DesktopSizeLimit::refusal(width, height);
    if (!refusal.empty()) {
        // A size from a sender: the primary surface and the view would be sized from it. The kept
        // size is read under the lock, as another thread may be setting it.
        const QSize kept = getResolution();
        LOG_WARN("resolution refused, " << refusal << "; " << kept.width() << " x " << kept.height() << " is kept");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_width = width;
        m_height = height;
        if (resizePrimarySurface)
            getParent()->getComponent<IDecoderState>().resizePrimarySurface(width, height);
    }
    emit signalResolutionModified(width, height);
}

} // namespace Receiver
