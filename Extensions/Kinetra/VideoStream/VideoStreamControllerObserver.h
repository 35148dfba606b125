#pragma once

#include "CursorObserver.h"
#include "IVideoStreamControllerObserver.h"
#include "VideoFeatureSupport.h"
#include "VideoSourceUpdate.h"
#include "VideoStreamControllerProxy.h"

#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "NoticeQueue.h"

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class ICompositor;
class VideoStreamSourceObserver;

// The receiver's end of the sender's VideoStream controller: one source observer per announced
// source (its servant registered on the connection's network and with the source), the sources
// laid out as the compositor's scene in name order, and the cursor observer bound to the
// sender's cursor source.
//
// Mended behaviour: a source that cannot be set up is reported on the connection and left out
// while the others go on; whatever a failed set-up registered is removed; sources announced after
// the updates started are started too; a sender without a cursor source gets no cursor observer.
//
// Threads: construction and startUpdates on the connect thread. The sender's notices arrive on Ice
// server threads and are handled, in order, on the tree's notice queue (source and pipeline
// notices share it), since handling them calls the sender back; one (recursive) lock per observer
// serialises them, the connect-time work and the destructor.
class VideoStreamControllerObserver
    : public VideoFeatureSupport<IVideoStreamControllerObserver, VideoStreamControllerProxyPtr>,
      public std::enable_shared_from_this<VideoStreamControllerObserver> {
public:
    // Reads the current sources and binds the cursor source. Throws Utilities::Exception
    // "VideoStreamControllerObserver needs a valid connection" or "... a valid compositor", and
    // what the sender's calls throw; nothing it registered stays then.
    VideoStreamControllerObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                  VideoStreamControllerProxyPtr controller);
    // Removes the servants of every source and of the cursor observer; never throws.
    ~VideoStreamControllerObserver() override;

    void onSourcesChanging() override;
    // Queued when the observer is held by a shared pointer, handled at once otherwise.
    void onSourcesChanged(DomainSourceUpdates sources) override;
    // The new, complete source list: sources kept, made and removed, the scene laid out anew.
    void applySources(const DomainSourceUpdates& sources);
    // Starts every source in the table's order; failures reach the caller.
    virtual void startUpdates();
    virtual void createSource(std::string name, DomainSourceUpdate update);
    // Throws when the source cannot be set up; nothing of it stays registered or in the table.
    virtual void createSource(VideoSourceUpdate source);
    // Removes the servant of that name; never throws.
    void clearSource(const std::string& servantName);
    // Ends the tree's work on the connection: no notice runs once it returns (it waits for the
    // running one), and every servant below the controller's is removed. Later notices and source
    // lists are ignored. Never throws; called by the client as it disconnects.
    void close();

    // The names of the sources observed now, in name order.
    std::vector<std::string> sourceNames() const;
    std::shared_ptr<VideoStreamSourceObserver> source(const std::string& name) const;
    bool hasCursorObserver() const;

private:
    void bindCursorSource();
    void clearAll();
    void updateScene(const DomainSourceUpdates& sources);

    ConnectionHolder m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::shared_ptr<NoticeQueue> m_notices = std::make_shared<NoticeQueue>();
    // What the decode pipelines of all the sources may take between them.
    std::shared_ptr<H264PictureBudget> m_budget = std::make_shared<H264PictureBudget>();
    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<CursorObserver> m_cursorObserver;
    std::unordered_map<std::string, std::shared_ptr<VideoStreamSourceObserver>> m_sources;
    bool m_started = false;
    bool m_closed = false;
};
