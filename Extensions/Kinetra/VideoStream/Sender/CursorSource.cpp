#include "CursorSource.h"

#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "utilities/Exception.h"

CursorSource::CursorSource(std::shared_ptr<Pipeline::CursorUpdater> updater, ConnectionHolder holder,
                           std::shared_ptr<CursorSourceObserverProxy> observer)
    : m_updater(std::move(updater)), m_holder(std::move(holder))
{
    if (!m_updater) {
        throw Utilities::Exception("CursorSource needs a valid cursor updater.");
    }
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("CursorSource needs a valid connection.");
    }
    if (observer) {
        buildAndRegisterObserver(observer);
    }
}

void CursorSource::onObserverAdded(VideoStream::CursorSourceObserverPrx observer)
{
    buildAndRegisterObserver(std::make_shared<CursorSourceObserverProxy>(std::move(observer), m_holder));
}

void CursorSource::buildAndRegisterObserver(const std::shared_ptr<CursorSourceObserverProxy>& proxy)
{
    auto adapter = std::make_shared<VideoStreamCursorObserver>(proxy, m_holder);
    std::vector<unsigned long> codecs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observer = adapter;
        codecs = m_codecs;
    }
    m_updater->addObserver(adapter, std::move(codecs));
}

void CursorSource::enableCodecs(const VideoStream::CodecIdSeq& list)
{
    const std::vector<std::uint64_t> known = VideoStreamTranslations::translate(list);
    std::vector<unsigned long> codecs(known.begin(), known.end());
    std::shared_ptr<VideoStreamCursorObserver> adapter;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codecs = codecs;
        adapter = m_observer;
    }
    if (adapter) {
        m_updater->codecsChanged(std::move(codecs), adapter);
    }
}

std::vector<unsigned long> CursorSource::codecs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codecs;
}
