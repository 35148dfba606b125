#include "StreamCursorUpdaterObserver.h"

#include "VideoTranslations.h"

#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

#include <Ice/Ice.h>

#include <limits>

namespace Pipeline {

namespace {

constexpr auto kConnectionGone = static_cast<IssuerRecommendation>(2);
constexpr auto kOtherFailure = static_cast<IssuerRecommendation>(0);

} // namespace

StreamCursorUpdaterObserver::StreamCursorUpdaterObserver(ConnectionHolder connection)
    : m_connection(std::move(connection))
{
    if (m_connection.connection == nullptr)
        throw Utilities::Exception("StreamCursorUpdaterObserver needs a valid connection");
    if (const auto properties = m_connection.connection->properties()) {
        unsigned int setting = 0;
        Cxx::Internal::fromString<unsigned int>()(setting, properties->getPropertyValue(kMaxCursorSizeKey));
        m_maxSize = maxSizeFor(setting);
    }
}

std::uint32_t StreamCursorUpdaterObserver::maxSizeFor(std::uint32_t setting)
{
    const std::uint64_t bytes = kBytesPerSizeUnit * setting;
    return bytes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(bytes);
}

void StreamCursorUpdaterObserver::guarded(const std::function<void()>& call)
{
    std::lock_guard<std::recursive_mutex> lock(m_callMutex);
    if (m_closed)
        return;
    try {
        call();
    } catch (const Ice::ConnectionLostException& error) {
        m_connection.connection->reportIssue(kConnectionGone, m_connection.uniqueId, error.what());
    } catch (const Ice::CloseConnectionException& error) {
        m_connection.connection->reportIssue(kConnectionGone, m_connection.uniqueId, error.what());
    } catch (const std::exception& error) {
        m_connection.connection->reportIssue(kOtherFailure, m_connection.uniqueId, error.what());
    }
}

void StreamCursorUpdaterObserver::onCursorMoved(const Utilities::Geometry::PointT<int>& position)
{
    guarded([&] { cursorMovedAction(position); });
}

void StreamCursorUpdaterObserver::onCursorChanged(const CursorShapeData& shape)
{
    guarded([&] { cursorChangedAction(VideoTranslations::translate(shape, m_maxSize)); });
}

bool StreamCursorUpdaterObserver::requiresCursorUpdate()
{
    return m_cursorUpdateRequested.exchange(false);
}

void StreamCursorUpdaterObserver::requestCursorUpdate()
{
    m_cursorUpdateRequested = true;
}

void StreamCursorUpdaterObserver::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_callMutex);
    m_closed = true;
}

unsigned int StreamCursorUpdaterObserver::maxCursorSize() const
{
    return m_maxSize;
}

} // namespace Pipeline
