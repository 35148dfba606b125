#pragma once

#include "DisplayStreamManagerObserver.h"
#include "DisplayStreamSourceManager.h"

#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"

#include <memory>
#include <mutex>

class DisplayStreamPipelineMerger;

// A DisplayStream connection's display router: the receiver's first image request activates the
// connection's manager observer (making its merger) and attaches it to the source manager; every
// request then goes to the merger. The four experience settings go to the source manager on
// behalf of the manager observer, applied to the pipelines once it is activated; the numbers pass
// bit for bit as unsigned values.
//
// Ice server threads, several at once: one mutex makes the activation happen once even when two
// first requests meet; the merger is called outside it. Exceptions pass to the display servant; a
// failed activation is tried again by the next request.
class DisplayRouter : public ISenderDisplayVideoRouter {
public:
    // Throws Utilities::Exception "Invalid source manager supplied" or "Invalid manager observer supplied".
    DisplayRouter(std::shared_ptr<DisplayStreamSourceManager> sourceManager,
                  std::shared_ptr<DisplayStreamManagerObserver> managerObserver);

    void requestImageUpdate(bool full) override;
    void setExperienceMode(LegacyProtocol::ExperienceMode mode) override;
    void setMinimumImageQuality(int quality) override;
    void setMinimumUpdateRate(int rate) override;
    void setDesiredBandwidth(int bandwidth) override;

private:
    std::shared_ptr<DisplayStreamPipelineMerger> mergerForRequest();
    std::weak_ptr<Pipeline::VideoSourceManagerObserver> observer() const { return m_managerObserver; }

    std::shared_ptr<DisplayStreamSourceManager> m_sourceManager;
    std::mutex m_mutex;
    std::shared_ptr<DisplayStreamPipelineMerger> m_merger;
    std::shared_ptr<DisplayStreamManagerObserver> m_managerObserver;
};
