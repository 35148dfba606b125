#pragma once

#include "ICursorUpdaterObserver.h"

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Pipeline {

// The base of the stream protocols' cursor observers on the sending side: converts each shape to
// the legacy record (the overflow cursor for shapes too large to send), hands position and shape
// to the protocol, and reports every failure to the connection instead of throwing into the
// cursor updater's thread (a lost or closed connection with recommendation 2, anything else 0).
//
// Called on the cursor updater's thread; requestCursorUpdate and close from any thread. The
// updater holds the observer only while it calls it, so an owner letting it go must close it
// first: the connection may go right after.
class StreamCursorUpdaterObserver : public ICursorUpdaterObserver {
public:
    static constexpr const char* kMaxCursorSizeKey = "Compatibility.Cursor.MaxCursorSize";
    // Bytes one unit of the setting stands for.
    static constexpr std::uint64_t kBytesPerSizeUnit = 993;
    static constexpr std::uint32_t kDefaultMaxSize = 2048 * 993;

    // Throws Utilities::Exception "StreamCursorUpdaterObserver needs a valid connection" without
    // a connection. With the connection's properties the limit is 993 times the setting, held at
    // the largest 32-bit value instead of wrapping.
    explicit StreamCursorUpdaterObserver(ConnectionHolder connection);

    void onCursorMoved(const Utilities::Geometry::PointT<int>& position) override;
    void onCursorChanged(const CursorShapeData& shape) override;
    void onCodecsChanged(const std::vector<unsigned long>&) override {}
    bool requiresCursorUpdate() override;
    void requestCursorUpdate() override;
    // Waits for a call in progress and turns later ones into no-ops: once it returns, the
    // observer neither calls the protocol nor reports to the connection.
    void close();

    virtual void cursorMovedAction(const Utilities::Geometry::PointT<int>& position) = 0;
    virtual void cursorChangedAction(LegacyProtocol::ICursorShapeData shape) = 0;
    virtual unsigned int maxCursorSize() const;

    // 993 times the setting's value, without 32-bit wrap.
    static std::uint32_t maxSizeFor(std::uint32_t setting);

protected:
    void guarded(const std::function<void()>& call);

    std::atomic<bool> m_cursorUpdateRequested{true};
    // Held for each call; recursive, since a call may end in its owner's close.
    std::recursive_mutex m_callMutex;
    bool m_closed = false;
    std::uint32_t m_maxSize = kDefaultMaxSize;
    ConnectionHolder m_connection;
};

} // namespace Pipeline
