#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Statistics {

// Running statistics of a stream of numbers: count, extremes, mean, sample standard deviation,
// root mean square and median, over all values, the last N values or the last N milliseconds, with
// an optional histogram. Any thread may add and read; adding and the accessors that walk the kept
// values take the object's lock. Empty accessors throw their "No data." texts as const char*.
class OneD {
public:
    // window 0: running sums only; 1: every value is kept; N > 1: the last N values; with
    // timeWindow, the values of the last N milliseconds (0 is refused). A time window keeps at
    // most maxKept values (0: no limit), the newest: at a high rate of values a window of seconds
    // would otherwise hold memory in proportion to the rate.
    explicit OneD(std::uint32_t window = 0, bool timeWindow = false, std::uint32_t maxKept = 0);
    ~OneD();
    OneD(const OneD&) = delete;
    OneD& operator=(const OneD&) = delete;

    void add(double x);
    // The same with the wall-clock time of the value in microseconds (Crell::StopWatch::getMicroSecs),
    // for callers that have just read it.
    void add(double x, std::int64_t nowMicroSecs);
    // n values with their times, oldest first, under one taking of the lock: the same as n adds.
    void add(const double* values, const std::int64_t* nowMicroSecs, std::size_t n);
    // Zeroes the count and drops the kept values; sums, extremes and histogram stay.
    void clear();

    std::uint32_t getNum() const;
    double getMin() const;
    double getMax() const;
    double getMean() const;
    double getSDev() const;
    double getRms() const;
    double getMedian() const;

    // n buckets of equal width between hmin and hmax, plus an underflow and an overflow bucket.
    void doHistogram(double hmin, double hmax, unsigned n);
    // A new[] copy of the n + 2 counts for the caller to delete[]; returns the running count.
    std::uint32_t getHistogram(std::uint32_t*& counts) const;
    unsigned bucketIndex(double x) const;
    double bucketSize() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace Statistics
