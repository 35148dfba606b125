#pragma once

#include "CursorSourceObserverProxy.h"
#include "ICursorSource.h"
#include "IDomainIceInterface.h"
#include "VideoStreamCursorObserver.h"

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Pipeline {
class CursorUpdater;
}

// A connection's cursor source: forwards the desktop cursor to the most recently registered
// receiver observer, with the cursor codecs that receiver enabled. Threads: Ice server threads;
// one mutex guards the held adapter and the codec list (never held while calling the updater).
class CursorSource : public ICursorSource, public IDomainIceInterface {
public:
    // Throws "CursorSource needs a valid cursor updater." and "CursorSource needs a valid connection.".
    CursorSource(std::shared_ptr<Pipeline::CursorUpdater> updater, ConnectionHolder holder,
                 std::shared_ptr<CursorSourceObserverProxy> observer = {});

    void onObserverAdded(VideoStream::CursorSourceObserverPrx observer) override;
    void enableCodecs(const VideoStream::CodecIdSeq& codecs) override;
    std::string getId() override { return "CursorSource/" + m_holder.uniqueId; }

    void buildAndRegisterObserver(const std::shared_ptr<CursorSourceObserverProxy>& proxy);
    std::vector<unsigned long> codecs() const;

private:
    std::shared_ptr<Pipeline::CursorUpdater> m_updater;
    ConnectionHolder m_holder;
    mutable std::mutex m_mutex;
    std::shared_ptr<VideoStreamCursorObserver> m_observer;
    std::vector<unsigned long> m_codecs;
};
