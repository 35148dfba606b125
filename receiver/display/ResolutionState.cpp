#include "ResolutionState.h"

#include "IDecoderState.h"
#include "IDisplayModel.h"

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
