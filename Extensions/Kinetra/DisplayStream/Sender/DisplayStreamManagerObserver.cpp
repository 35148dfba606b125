#include "DisplayStreamManagerObserver.h"

#include "DisplayStreamCursorObserver.h"
#include "DisplayStreamPipelineMerger.h"

#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

DisplayStreamManagerObserver::DisplayStreamManagerObserver(ConnectionHolder holder,
                                                           std::shared_ptr<ISenderSystem> senderSystem,
                                                           std::shared_ptr<DisplayStreamSourceManager> sourceManager)
    : m_holder(std::move(holder)), m_senderSystem(std::move(senderSystem)), m_sourceManager(std::move(sourceManager))
{
    const char* method = "DisplayStreamManagerObserver::DisplayStreamManagerObserver - ";
    if (m_holder.connection == nullptr)
        throw Utilities::Exception(std::string(method) + "Invalid connection supplied");
    if (!m_senderSystem)
        throw Utilities::Exception(std::string(method) + "Invalid sender system supplied");
    if (!m_sourceManager)
        throw Utilities::Exception(std::string(method) + "Invalid source manager supplied");
}

DisplayStreamManagerObserver::~DisplayStreamManagerObserver()
{
    LOG_DEBUG("");
    std::shared_ptr<DisplayStreamPipelineMerger> merger;
    std::shared_ptr<DisplayStreamCursorObserver> cursor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        merger.swap(m_merger);
        cursor.swap(m_cursor);
    }
    if (cursor)
        cursor->close();
    if (!merger)
        return;
    // An observer that was never activated never joined the source manager.
    try {
        merger->clear();
        m_sourceManager->onDisconnect();
    } catch (const std::exception& e) {
        LOG_WARN("leaving the source manager failed: " << e.what());
    }
}

bool DisplayStreamManagerObserver::isActivated() const
{
    return merger() != nullptr;
}

std::shared_ptr<DisplayStreamPipelineMerger> DisplayStreamManagerObserver::merger() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_merger;
}

std::shared_ptr<DisplayStreamPipelineMerger> DisplayStreamManagerObserver::activate()
{
    const auto displays = m_sourceManager->displays();
    auto made = DisplayStreamPipelineMerger::create(m_holder.connection, m_senderSystem->receiverProxy(), [displays] {
        const auto info = displays ? displays() : nullptr;
        return info ? DisplayStreamPipelineMerger::Origin{info->getVirtualDisplayXoffset(),
                                                          info->getVirtualDisplayYoffset()}
                    : DisplayStreamPipelineMerger::Origin{0, 0};
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_merger = made;
    return made;
}

bool DisplayStreamManagerObserver::isAttachedToPrimary() const
{
    return m_holder.connection->role() == 1;
}

std::shared_ptr<DisplayStreamCursorObserver> DisplayStreamManagerObserver::cursorObserver() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cursor;
}

void DisplayStreamManagerObserver::dropCursorAndClear()
{
    std::shared_ptr<DisplayStreamCursorObserver> cursor;
    std::shared_ptr<DisplayStreamPipelineMerger> merger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cursor.swap(m_cursor);
        merger = m_merger;
    }
    if (cursor)
        cursor->close();
    cursor.reset();
    if (merger)
        merger->clear();
}

void DisplayStreamManagerObserver::sourcesChanging()
{
    dropCursorAndClear();
}

void DisplayStreamManagerObserver::sourcesStopped()
{
    dropCursorAndClear();
}

void DisplayStreamManagerObserver::sourcesChanged(const Pipeline::SourceTable& sources)
{
    bool first = false;
    std::shared_ptr<DisplayStreamCursorObserver> oldCursor;
    std::shared_ptr<DisplayStreamPipelineMerger> merger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        oldCursor.swap(m_cursor);
        first = m_firstLayout;
        m_firstLayout = false;
        merger = m_merger;
    }
    if (oldCursor)
        oldCursor->close();
    oldCursor.reset();
    if (!first) {
        const auto displays = m_sourceManager->displays();
        const auto info = displays ? displays() : nullptr;
        const auto proxy = m_senderSystem->receiverProxy();
        if (info && proxy) {
            LegacyProtocol::DisplaySize size;
            size.width = info->getVirtualDisplayWidth();
            size.height = info->getVirtualDisplayHeight();
            proxy->changeDisplayResolution(size);
        }
    }
    if (merger) {
        DisplayStreamPipelineMerger::Pipelines pipelines;
        for (const auto& entry : sources) {
            const auto found = entry.second.pipelines.find(m_sourceManager->defaultPipelineId());
            if (found != entry.second.pipelines.end())
                pipelines[entry.first] = found->second;
        }
        merger->updateSources(pipelines);
    }
    auto cursor = std::make_shared<DisplayStreamCursorObserver>(m_holder, m_senderSystem->receiverProxy());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cursor = cursor;
    }
    m_sourceManager->addCursorObserver(std::weak_ptr<Pipeline::ICursorUpdaterObserver>(cursor));
}
