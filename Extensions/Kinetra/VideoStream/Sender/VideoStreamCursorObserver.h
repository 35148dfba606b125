#pragma once

#include "CursorSourceObserverProxy.h"

#include "Extensions/Kinetra/Pipeline/ICursorUpdaterObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>

// Hands the desktop cursor updater's reports to one receiver's cursor observer. Runs on the
// updater's thread and on the Ice thread that made the updater re-arbitrate; keeps no state those
// calls change. A receiver's failure is reported, never thrown to the updater.
class VideoStreamCursorObserver : public Pipeline::ICursorUpdaterObserver {
public:
    // Throws "VideoStreamCursorObserver requires a valid proxy" and "... requires a valid connection".
    VideoStreamCursorObserver(std::shared_ptr<CursorSourceObserverProxy> proxy, ConnectionHolder holder);

    void onCursorMoved(const Utilities::Geometry::PointT<int>& position) override;
    void onCursorChanged(const CursorShapeData& shape) override;
    // Ids the component registry does not know are left out; an empty list is still sent.
    void onCodecsChanged(const std::vector<unsigned long>& codecs) override;
    bool requiresCursorUpdate() override { return false; }
    void requestCursorUpdate() override {}

private:
    std::shared_ptr<CursorSourceObserverProxy> m_proxy;
    ConnectionHolder m_holder;
};
