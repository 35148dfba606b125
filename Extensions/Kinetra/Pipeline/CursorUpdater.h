#pragma once

#include "DisplaysFactory.h"
#include "ICursorUpdaterObserver.h"
#include "IVideoSource.h"

#include "Extensions/Kinetra/MediaStream/ValueLimiter.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ICursor;
class ICursorInfo;
class IEventMonitor;

namespace Utilities {
class IRateController;
class Statistics;
} // namespace Utilities

namespace Pipeline {

CXX_ENUM_CLASS(CursorUpdaterStats, int, CursorGrabCapturerInfo, CursorUpdate, CursorCheckObservers,
               CursorUpdatePosition, CursorUpdateShape, CursorProcessing, CursorCreation)

// The sender's one producer of cursor state: a thread polls the sources' cursor state about 30
// times a second, folds it into one cursor and tells the observers when it moved (relative to the
// virtual desktop), changed its shape, or when an observer asked for a full update. It also
// arbitrates the cursor codec: every observer is told the one codec of highest precedence among
// those the observers ask for (no codec first, then "Tavix3", then "JPEGLS1").
//
// Threads: the cursor thread; one brief thread per cycle with a move that tells the event monitor
// (Cxx::async); the manager's thread (start, stop); protocol threads (addObserver,
// codecsChanged). Observers are called outside the mutex, which guards the observer
// list; the cursor, sources and origin belong to the cursor thread while it runs.
class CursorUpdater {
public:
    using Stats = CursorUpdaterStats;
    static constexpr unsigned int kCursorRate = 30;
    static constexpr unsigned long kNoCodec = static_cast<unsigned long>(-1);

    CursorUpdater(std::shared_ptr<Utilities::Statistics> statistics, std::shared_ptr<IEventMonitor> monitor,
                  DisplaysFactory displays = {});
    ~CursorUpdater();
    CursorUpdater(const CursorUpdater&) = delete;
    CursorUpdater& operator=(const CursorUpdater&) = delete;

    // Stops, takes the sources and the cursor (its own NullCursor-like one from the component
    // factory when empty; the factory's failure reaches the caller) and starts the cursor thread.
    void start(std::vector<std::shared_ptr<IVideoSource>> sources, std::shared_ptr<ICursor> cursor);
    // Ends and joins the cursor thread and forgets the sources; observers and cursor stay.
    void stop();
    void addObserver(std::weak_ptr<ICursorUpdaterObserver> observer, std::vector<unsigned long> codecs);
    void codecsChanged(std::vector<unsigned long> codecs, std::weak_ptr<ICursorUpdaterObserver> observer);
    void clearObservers();
    std::vector<CodecInformation> supportedCodecs() const;
    void resetCursor(std::shared_ptr<ICursor> cursor);
    void updateVirtualCursorOffset();
    std::vector<std::shared_ptr<ICursorUpdaterObserver>> getActiveObservers();

    bool isRunning() const { return m_running; }
    // The codec id in force (kNoCodec for none).
    unsigned long currentCodec() const;

private:
    void initializeCodecMap();
    void internalCursorMain();
    void produceCursorUpdate();
    bool checkIfObserversNeedCursorUpdate();
    std::vector<std::shared_ptr<ICursorInfo>> getCursorInfo();
    void notifyObservers(std::function<void(ICursorUpdaterObserver*)> call);
    // Tells the event monitor of a move through Cxx::async; the task's future is dropped.
    void notifyMonitor();
    Utilities::IDataTrackerPtr tracker(Stats stat) const;

    std::shared_ptr<ICursor> m_cursor;
    // x in the high 32 bits, y in the low: read by the cursor thread in one piece.
    std::atomic<std::uint64_t> m_origin{0};
    std::vector<std::shared_ptr<IVideoSource>> m_sources;
    std::vector<std::weak_ptr<ICursorUpdaterObserver>> m_observers;
    std::unique_ptr<std::thread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::atomic<bool> m_running{false};
    std::shared_ptr<Utilities::IRateController> m_rateController;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    Utilities::ExecutionDataTrackerHelper m_trackers;
    DisplaysFactory m_displaysFactory;
    std::shared_ptr<OrvDisplayInt::IDisplaysInfo> m_displays;
    std::shared_ptr<IEventMonitor> m_eventMonitor;
    std::map<unsigned long, unsigned long> m_codecToLevel;
    std::map<unsigned long, unsigned long> m_levelToCodec;
    std::shared_ptr<KinetraMediaStream::ValueLimiter<unsigned long, ICursorUpdaterObserver>> m_codecLimiter;
};

} // namespace Pipeline
