// The UI director's statistics tick: frame rate and bandwidth per session into its window, the
// accelerated transport's loss figures.
#include "UIDirector.h"

#include "receiver/connection/ReceiverConnection.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "Properties/IProperties.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/Statistics/VessaUdpStatisticsProvider.h"
#include "utilities/ThreadChecker.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Receiver {

namespace {

// Interval handed to the timer after each tick; the single-shot timer is re-armed once the work is
// done, so ticks lie this long plus the tick's own work apart.
constexpr int kStatsTickMilliseconds = 1000;
// One megabit is 1,000,000 bits, and 1,000,000 / 8 = 125,000 bytes.
constexpr double kBytesPerMegabit = 125000.0;

// Looks a tracker up by name and turns the lookup's exception into null, so a missing statistic
// costs the caller one figure and not the whole tick. Callers must test the result before using
// it.
Utilities::DataTrackerPtr tracker(Utilities::Statistics& root, const std::string& name)
{
    try {
        return root.getDataTracker(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Tells whether the session's connection has the video override property set, and hands the
// connection back through the reference. A true result guarantees a non-null connection, which
// calcStats relies on when it asks for the stats without a further test. A missing connection,
// missing properties or a throwing lookup all count as not installed.
bool videoOverrideInstalled(IReceiverSession& session, std::shared_ptr<ReceiverConnection>& connection)
{
    connection = session.connection();
    if (!connection) {
        return false;
    }
    try {
        const auto properties = connection->properties();
        if (!properties) {
            return false;
        }
        const std::string value = properties->getPropertyValue("Legacy.Video.OverrideInstalled");
        return value == "1" || value == "true" || value == "True";
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Returns the highest decode rate found under the pipelines, not their sum: nodes at 30 and 60
// give 60. Nodes without a UPS tracker are passed over, and with none at all the result is 0.
double UIDirector::decodeUpdateRate(Utilities::Statistics& stats)
{
    double best = 0;
    for (const auto& node : stats.findChildren(Utilities::StatisticsAccessor::makePath({"Pipeline", "**", "Decode"}))) {
        Utilities::IDataTrackerPtr ups;
        try {
            ups = node->getIDataTracker("UPS");
        } catch (const std::exception&) {
            continue;
        }
        if (ups) {
            best = std::max(best, ups->getUpdateRate());
            // Reading consumes the figure: each tracker is cleared once its rate is taken, so a
            // second call within the same tick would not see the same samples.
            ups->clear();
        }
    }
    return best;
}

// Truncates rather than rounds: 59 updates in 2 seconds give 29. A zero, negative or NaN time and
// a non-finite count give 0, which also keeps the cast to int away from infinities and NaN.
int UIDirector::framesPerSecond(double updates, double seconds)
{
    return seconds > 0 && std::isfinite(updates) ? static_cast<int>(updates / seconds) : 0;
}

double UIDirector::megabitsPerSecond(double bytes, double seconds)
{
    // A tick that measured no time (the first one, or a clock that did not move) shows nothing
    // rather than an infinite rate.
    if (!(seconds > 0) || !std::isfinite(bytes)) {
        return 0;
    }
    // For example, 250,000 bytes in 2 seconds: 250,000 / 125,000 / 2 = 1 Mbit/s.
    return bytes / kBytesPerMegabit / seconds;
}

QString UIDirector::bandwidthText(double megabits)
{
    if (megabits >= 10) {
        return QStringLiteral(" %1 Mbit/s").arg(megabits, 0, 'f', 0);
    }
    if (megabits >= 1) {
        return QStringLiteral(" %1 Mbit/s").arg(megabits, 0, 'f', 1);
    }
    return QStringLiteral(" %1 kbit/s").arg(megabits * 1000, 0, 'f', 0);
}

QString UIDirector::frameRateText(int framesPerSecond)
{
    return QString::number(framesPerSecond) + QStringLiteral(" fps");
}

void UIDirector::slotUpdateStats()
{
    TELVANE_ASSERT_UI_THREAD();
    // Single shot, because the tick re-arms the timer itself as its last step; a slow tick
    // therefore delays the next one instead of letting timeouts pile up behind it.
    m_statsTimer->setSingleShot(true);
    if (countActiveSessions() != 0) {
        calcStats();
        calcVessaUdpStats();
        m_statsClock.restart();
    }
    // Re-armed even when no session is active, otherwise the figures would not resume when a
    // session connects later.
    m_statsTimer->start(kStatsTickMilliseconds);
}

void UIDirector::calcStats()
{
    double totalBandwidth = 0;
    int totalFrames = 0;
    for (const auto& entry : m_sessions) {
        IReceiverSession* session = entry.second;
        if (session == nullptr) {
            continue;
        }
        const std::string number = std::to_string(entry.first);
        const auto received = tracker(*m_statisticsRoot, "BandwidthReceived" + number);
        const auto sent = tracker(*m_statisticsRoot, "BandwidthSent" + number);
        // Without both bandwidth trackers the session is left out altogether: neither its window
        // nor the totals get anything from it this tick.
        if (!received || !sent) {
            continue;
        }
        // The session's counter is passed as a running total, and the amount and time of this
        // interval are read back from the tracker below. Starting the timer again opens the
        // interval that the next tick will measure.
        received->markTimeAndUpdateWithTotal(static_cast<double>(session->getBandwidthReceived()));
        received->startTimer();
        sent->markTimeAndUpdateWithTotal(static_cast<double>(session->getBandwidthSent()));
        sent->startTimer();

        int frames = 0;
        std::shared_ptr<ReceiverConnection> connection;
        if (videoOverrideInstalled(*session, connection)) {
            const auto stats = connection->stats();
            // The decode figure is already a rate, so it is not divided by the interval; the cast
            // drops the fraction.
            frames = stats ? static_cast<int>(decodeUpdateRate(*stats)) : 0;
        } else if (const auto updates = tracker(*m_statisticsRoot, "FrameBufferUpdates" + number)) {
            updates->markTimeAndUpdateWithTotal(static_cast<double>(session->getNumFrameBufferUpdates()));
            updates->startTimer();
            frames = framesPerSecond(updates->getLastUpdate(), updates->getLastUpdateTime());
        }
        // Both directions are added and divided by the received tracker's interval, as the two
        // trackers are marked one right after the other.
        const double megabits =
            megabitsPerSecond(received->getLastUpdate() + sent->getLastUpdate(), received->getLastUpdateTime());
        const auto window = m_displayViewWindows.find(entry.first);
        if (window != m_displayViewWindows.end() && window->second != nullptr) {
            window->second->slotSetNumUpdates(frameRateText(frames));
            window->second->slotSetBandwidth(bandwidthText(megabits));
        }
        // Added outside the window test, so a session without a display window still counts in the
        // totals.
        totalFrames += frames;
        totalBandwidth += megabits;
    }
    m_totalBandwidth = totalBandwidth;
    m_totalFrameRate = totalFrames;
    if (m_controlPanel) {
        m_controlPanel->updateStats(totalBandwidth, totalFrames);
    }
}

void UIDirector::calcVessaUdpStats()
{
    const unsigned loss = m_transportStatistics->getNetworkLoss();
    const unsigned corrected = m_transportStatistics->getCorrectedLoss();
    const auto network = tracker(*m_statisticsRoot, "NetworkLoss");
    const auto correctedLoss = tracker(*m_statisticsRoot, "CorrectedLoss");
    // The peak only rises here, and it takes in the loss even while no session uses the transport.
    m_peakNetworkLoss = std::max(m_peakNetworkLoss, loss);
    if (m_controlPanel && isVessaUdpActive()) {
        m_controlPanel->updateVessaUdpStats(static_cast<int>(loss), static_cast<int>(corrected),
                                            static_cast<int>(m_peakNetworkLoss));
    }
    // Tested only after the control panel has been updated, since the panel's figures do not need
    // the trackers.
    if (!network || !correctedLoss) {
        return;
    }
    network->update(loss, 0);
    // Converted to double before subtracting: with loss 10 and corrected 30 the unsigned
    // difference would wrap to a huge number instead of giving -20.
    correctedLoss->update(static_cast<double>(loss) - static_cast<double>(corrected), 0);
    // The windows hear of the transport only when a full batch of samples is in, so their status
    // follows an average and not a single tick.
    if (network->isFull()) {
        const bool correcting = correctedLoss->getAverage() > 0;
        for (const auto& entry : m_sessions) {
            if (entry.second == nullptr || !entry.second->isVessaUdpActive()) {
                continue;
            }
            const auto window = m_displayViewWindows.find(entry.first);
            if (window != m_displayViewWindows.end() && window->second != nullptr) {
                window->second->updateVessaUdpStatus(correcting);
            }
        }
        // Both trackers are cleared together so that the next batch covers the same ticks in each.
        network->clear();
        correctedLoss->clear();
    }
}

// One session on the transport is enough; null entries are skipped, and an empty table gives
// false.
bool UIDirector::isVessaUdpActive() const
{
    for (const auto& entry : m_sessions) {
        if (entry.second != nullptr && entry.second->isVessaUdpActive()) {
            return true;
        }
    }
    return false;
}

} // namespace Receiver
