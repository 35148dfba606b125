#pragma once

#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Observers/IVideoStreamObserver.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace MediaStream {

struct RateObserverParams;

// The task that hands finished BGRA images to the receiver: every observer, in name order, is
// told the size before the first image after a start and whenever it changes, then gets the
// pixels for the length of its call. The image then goes on, on "out"/"image", to the rate
// controller. Observers are called with the observer lock held shared, so bookkeeping (which takes
// it exclusively) never removes one while it is being called.
class VideoRendererAdapter : public Morvel::Task {
public:
    explicit VideoRendererAdapter(RateObserverParams* params);
    ~VideoRendererAdapter() override;

    void commence() override;
    void conclude() override {}
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;

    void registerObserver(const std::string& name, std::shared_ptr<IVideoStreamObserver> observer);
    void unregisterObserver(const std::string& name);
    std::shared_ptr<IVideoStreamObserver> getObserver(const std::string& name);
    void unregisterAllObservers();
    std::uint32_t renderedCount() const { return m_rendered; }

private:
    std::map<std::string, std::shared_ptr<IVideoStreamObserver>> m_observers;
    std::shared_mutex m_mutex;
    bool m_formatPending = true;
    std::int32_t m_lastWidth = 0;
    std::int32_t m_lastHeight = 0;
    std::uint32_t m_rendered = 0;
};

} // namespace MediaStream
