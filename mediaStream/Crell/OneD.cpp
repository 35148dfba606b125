#include "mediaStream/Crell/OneD.h"

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/RingBuffer.h"
#include "mediaStream/Crell/StopWatch.h"
#include "mediaStream/Crell/StringUtilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Statistics {

struct OneD::State {
    Crell::RingBuffer<double> values;
    std::uint32_t window = 0;
    bool timeWindow = false;
    std::uint32_t maxKept = 0;
    std::vector<double> sorted;
    double min = 0, max = 0, sum = 0, sumOfSquares = 0;
    double histogramMin = 0, histogramMax = 0, bucketWidth = 0;
    std::unique_ptr<std::uint32_t[]> buckets;
    unsigned bucketCount = 0;
    unsigned bucketArrayLength = 0;
    std::uint32_t count = 0;
    Crell::RingBuffer<std::int64_t> times;
    mutable Crell::Mutex mutex{"unnamed"};

    bool usesRunningSums() const { return !timeWindow && window <= 1; }
};

namespace {

void updateRunning(OneD::State& s, double x)
{
    if (s.count == 0) {
        s.min = s.max = s.sum = x;
        s.sumOfSquares = x * x;
    } else {
        s.sum += x;
        s.sumOfSquares += x * x;
        s.min = std::min(s.min, x);
        s.max = std::max(s.max, x);
    }
}

unsigned bucketOf(const OneD::State& s, double x)
{
    if (x > s.histogramMax)
        return s.bucketCount + 1;
    if (x < s.histogramMin)
        return 0;
    if (x == s.histogramMax)
        return s.bucketCount;
    return static_cast<unsigned>(std::floor((x - s.histogramMin) / s.bucketWidth)) + 1;
}

// The state's mutex is held.
void addLocked(OneD::State& s, double x, std::int64_t now)
{
    if (s.timeWindow) {
        s.values.push_back(x);
        s.times.push_back(now);
        const std::int64_t oldest = now - static_cast<std::int64_t>(s.window) * 1000;
        while (!s.times.empty() && (s.times.front() < oldest || (s.maxKept && s.times.size() > s.maxKept))) {
            s.times.pop_front();
            s.values.pop_front();
        }
    } else if (s.window == 1) {
        updateRunning(s, x);
        s.values.push_back(x);
        ++s.count;
    } else if (s.window > 1) {
        s.values.push_back(x);
        if (s.values.size() > s.window)
            s.values.pop_front();
    } else {
        updateRunning(s, x);
        ++s.count;
    }
    if (s.buckets && s.bucketCount != 0 && s.histogramMax > s.histogramMin)
        ++s.buckets[bucketOf(s, x)];
}

} // namespace

OneD::OneD(std::uint32_t window, bool timeWindow, std::uint32_t maxKept) : m_state(new State)
{
    if (window == 0 && timeWindow)
        throw "Statistics::OneD: Cannot create object because the time duration is zero.";
    m_state->window = window;
    m_state->timeWindow = timeWindow;
    m_state->maxKept = maxKept;
}

OneD::~OneD() = default;

void OneD::add(double x)
{
    add(x, m_state->timeWindow ? Crell::StopWatch::getMicroSecs() : 0);
}

void OneD::add(double x, std::int64_t now)
{
    Crell::Mutex::Guard guard(m_state->mutex);
    addLocked(*m_state, x, now);
}

void OneD::add(const double* values, const std::int64_t* now, std::size_t n)
{
    Crell::Mutex::Guard guard(m_state->mutex);
    State& st = *m_state;
    if (!st.timeWindow || n == 0) {
        for (std::size_t i = 0; i < n; ++i)
            addLocked(st, values[i], now[i]);
        return;
    }
    // A time window forgets from its oldest end only: the values are appended and the window
    // trimmed once, to the newest time of the batch, which for times in order leaves what n
    // single adds would.
    st.values.append(values, n);
    st.times.append(now, n);
    std::int64_t newest = now[0];
    for (std::size_t i = 1; i < n; ++i)
        newest = std::max(newest, now[i]);
    if (st.buckets && st.bucketCount != 0 && st.histogramMax > st.histogramMin) {
        for (std::size_t i = 0; i < n; ++i)
            ++st.buckets[bucketOf(st, values[i])];
    }
    const std::int64_t oldest = newest - static_cast<std::int64_t>(st.window) * 1000;
    // Those beyond the most kept go whatever their times (at a high rate, all the batch brings),
    // then those older than the window.
    std::size_t drop = st.maxKept && st.times.size() > st.maxKept ? st.times.size() - st.maxKept : 0;
    while (drop < st.times.size() && st.times[drop] < oldest)
        ++drop;
    st.times.pop_front(drop);
    st.values.pop_front(drop);
}

void OneD::clear()
{
    Crell::Mutex::Guard guard(m_state->mutex);
    m_state->count = 0;
    m_state->values.clear();
    m_state->times.clear();
}

std::uint32_t OneD::getNum() const
{
    Crell::Mutex::Guard guard(m_state->mutex);
    if (m_state->window != 0) {
        return static_cast<std::uint32_t>(m_state->values.size());
    }
    return m_state->count;
}

namespace {

// The smallest (or largest) kept value.
template <typename Pick> double extreme(const Crell::RingBuffer<double>& values, Pick pick)
{
    double result = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        result = pick(result, values[i]);
    return result;
}

} // namespace

double OneD::getMin() const
{
    const State& s = *m_state;
    // The running sums are read under the lock as well: an unlocked read beside add() races.
    Crell::Mutex::Guard guard(s.mutex);
    if (s.usesRunningSums() ? s.count == 0 : s.values.empty())
        throw "OneD::min: No data.";
    return s.usesRunningSums() ? s.min : extreme(s.values, [](double a, double b) { return std::min(a, b); });
}

double OneD::getMax() const
{
    const State& s = *m_state;
    Crell::Mutex::Guard guard(s.mutex);
    if (s.usesRunningSums() ? s.count == 0 : s.values.empty())
        throw "OneD::max: No data.";
    return s.usesRunningSums() ? s.max : extreme(s.values, [](double a, double b) { return std::max(a, b); });
}

double OneD::getMean() const
{
    const State& s = *m_state;
    // The running sums are read under the lock as well: an unlocked read beside add() races.
    Crell::Mutex::Guard guard(s.mutex);
    if (s.usesRunningSums()) {
        if (s.count == 0)
            throw "OneD::mean: No data.";
        return s.sum / s.count;
    }
    if (s.values.empty())
        throw "OneD::mean: No data.";
    double sum = 0;
    for (std::size_t i = 0; i < s.values.size(); ++i)
        sum += s.values[i];
    return sum / static_cast<double>(s.values.size());
}

namespace {

double sampleDeviation(double sum, double sumOfSquares, double n)
{
    if (n <= 1)
        return 0;
    // Rounding can leave a tiny negative variance for equal values.
    return std::sqrt(std::max(0.0, (sumOfSquares - sum * sum / n) / (n - 1)));
}

} // namespace

double OneD::getSDev() const
{
    const State& s = *m_state;
    // The running sums are read under the lock as well: an unlocked read beside add() races.
    Crell::Mutex::Guard guard(s.mutex);
    if (s.usesRunningSums()) {
        if (s.count == 0)
            throw "OneD::sdev: No data.";
        return sampleDeviation(s.sum, s.sumOfSquares, s.count);
    }
    if (s.values.empty())
        throw "OneD::sdev: No data.";
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        sum += s.values[i];
        squares += s.values[i] * s.values[i];
    }
    return sampleDeviation(sum, squares, static_cast<double>(s.values.size()));
}

double OneD::getRms() const
{
    const State& s = *m_state;
    // The running sums are read under the lock as well: an unlocked read beside add() races.
    Crell::Mutex::Guard guard(s.mutex);
    if (s.usesRunningSums()) {
        if (s.count == 0)
            throw "OneD::rms: No data.";
        return std::sqrt(s.sumOfSquares / s.count);
    }
    if (s.values.empty())
        throw "OneD::rms: No data.";
    double squares = 0;
    for (std::size_t i = 0; i < s.values.size(); ++i)
        squares += s.values[i] * s.values[i];
    return std::sqrt(squares / static_cast<double>(s.values.size()));
}

double OneD::getMedian() const
{
    State& s = *m_state;
    if (s.values.empty())
        throw "OneD::median: No data.";
    s.sorted.clear();
    for (std::size_t i = 0; i < s.values.size(); ++i)
        s.sorted.push_back(s.values[i]);
    std::sort(s.sorted.begin(), s.sorted.end());
    const std::size_t n = s.sorted.size();
    return n % 2 ? s.sorted[n / 2] : (s.sorted[n / 2 - 1] + s.sorted[n / 2]) / 2;
}

void OneD::doHistogram(double hmin, double hmax, unsigned n)
{
    if (hmin >= hmax)
        throw stringf("Statistics::OneD::doHistogram: hmax(%f) <= hmin(%f)", hmax, hmin);
    State& s = *m_state;
    Crell::Mutex::Guard guard(s.mutex);
    s.histogramMin = hmin;
    s.histogramMax = hmax;
    s.bucketCount = n;
    s.bucketArrayLength = n + 2;
    s.bucketWidth = n ? (hmax - hmin) / n : 0;
    s.buckets.reset(new std::uint32_t[n + 2]());
}

std::uint32_t OneD::getHistogram(std::uint32_t*& counts) const
{
    const State& s = *m_state;
    Crell::Mutex::Guard guard(s.mutex);
    counts = new std::uint32_t[s.bucketArrayLength ? s.bucketArrayLength : 1]();
    for (unsigned i = 0; i < s.bucketArrayLength; ++i)
        counts[i] = s.buckets[i];
    return s.count;
}

unsigned OneD::bucketIndex(double x) const
{
    return bucketOf(*m_state, x);
}

double OneD::bucketSize() const
{
    return m_state->bucketWidth;
}

} // namespace Statistics
