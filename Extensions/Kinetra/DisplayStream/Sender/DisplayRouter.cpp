#include "DisplayRouter.h"

#include "DisplayStreamPipelineMerger.h"

#include "utilities/Exception.h"

DisplayRouter::DisplayRouter(std::shared_ptr<DisplayStreamSourceManager> sourceManager,
                             std::shared_ptr<DisplayStreamManagerObserver> managerObserver)
    : m_sourceManager(std::move(sourceManager)), m_managerObserver(std::move(managerObserver))
{
    if (!m_sourceManager)
        throw Utilities::Exception("DisplayRouter::DisplayRouter - Invalid source manager supplied");
    if (!m_managerObserver)
        throw Utilities::Exception("DisplayRouter::DisplayRouter - Invalid manager observer supplied");
}

std::shared_ptr<DisplayStreamPipelineMerger> DisplayRouter::mergerForRequest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_managerObserver->isActivated()) {
        m_merger = m_managerObserver->activate();
        // The source manager reports the current sources to the observer before this returns, so
        // the merger has its pipeline observers when the request reaches it.
        m_sourceManager->installObserver(observer());
    }
    return m_merger;
}

void DisplayRouter::requestImageUpdate(bool full)
{
    const auto merger = mergerForRequest();
    if (merger)
        merger->imageRequested(full);
}

void DisplayRouter::setExperienceMode(LegacyProtocol::ExperienceMode mode)
{
    m_sourceManager->setExperienceMode(mode, observer(), m_managerObserver->isActivated());
}

void DisplayRouter::setMinimumImageQuality(int quality)
{
    m_sourceManager->setMinimumImageQuality(static_cast<unsigned int>(quality), observer(),
                                            m_managerObserver->isActivated());
}

void DisplayRouter::setMinimumUpdateRate(int rate)
{
    m_sourceManager->setMinimumUpdateRate(static_cast<unsigned int>(rate), observer(),
                                          m_managerObserver->isActivated());
}

void DisplayRouter::setDesiredBandwidth(int bandwidth)
{
    m_sourceManager->setDesiredBandwidth(static_cast<unsigned int>(bandwidth), observer(),
                                         m_managerObserver->isActivated());
}
