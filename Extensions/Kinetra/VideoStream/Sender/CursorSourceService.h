#pragma once

#include "ICursorSource.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The servant of the connection's cursor source: forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports; observer registration is IObservable's. Ice server threads.
class CursorSourceService : public IObservable<VideoStream::CursorSource, VideoStream::CursorSourceObserverPrx> {
public:
    explicit CursorSourceService(std::shared_ptr<ICursorSource> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    void enableCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current&) override
    {
        m_object->enableCodecs(codecs);
    }

private:
    std::shared_ptr<ICursorSource> m_object;
};
