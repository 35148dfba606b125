#pragma once

#include "DisplayStreamSourceManager.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceManagerObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <mutex>

class ISenderSystem;
class DisplayStreamCursorObserver;
class DisplayStreamPipelineMerger;

// A DisplayStream connection's observer of the sender's sources. Passive until the display router
// activates it on the receiver's first image request (which makes the connection's merger); from
// then on each layout change clears the merger, hands it the sources' DisplayStream pipelines,
// tells the receiver the desktop's new size (not on the first report, which comes with the
// attachment) and renews the cursor observer. Its end disconnects the merger and counts the
// connection out of the source manager.
//
// Threads: the first sourcesChanged on the Ice thread of the first image request, later ones and
// sourcesChanging on the video source manager's layout thread, sourcesStopped on the thread that
// ends the manager; isActivated and isAttachedToPrimary on Ice threads. A mutex guards the merger,
// the cursor observer and the first-layout flag; it is never held while the receiver, the merger
// or the source manager is called. Failures of sourcesChanged pass to the caller.
class DisplayStreamManagerObserver : public Pipeline::VideoSourceManagerObserver {
public:
    // Throws Utilities::Exception "Invalid connection supplied", "Invalid sender system supplied"
    // or "Invalid source manager supplied".
    DisplayStreamManagerObserver(ConnectionHolder holder, std::shared_ptr<ISenderSystem> senderSystem,
                                 std::shared_ptr<DisplayStreamSourceManager> sourceManager);
    ~DisplayStreamManagerObserver() override;

    void sourcesChanging() override;
    void sourcesChanged(const Pipeline::SourceTable& sources) override;
    void sourcesStopped() override;
    bool isAttachedToPrimary() const override;
    virtual bool isActivated() const;
    // Makes the merger over the receiver proxy; its exception leaves the observer unactivated.
    virtual std::shared_ptr<DisplayStreamPipelineMerger> activate();

    std::shared_ptr<DisplayStreamCursorObserver> cursorObserver() const;

private:
    void dropCursorAndClear();
    std::shared_ptr<DisplayStreamPipelineMerger> merger() const;

    ConnectionHolder m_holder;
    std::shared_ptr<ISenderSystem> m_senderSystem;
    std::shared_ptr<DisplayStreamSourceManager> m_sourceManager;
    mutable std::mutex m_mutex;
    std::shared_ptr<DisplayStreamPipelineMerger> m_merger;
    bool m_firstLayout = true;
    std::shared_ptr<DisplayStreamCursorObserver> m_cursor;
};

using DisplayStreamManagerObserverPtr = std::shared_ptr<DisplayStreamManagerObserver>;
