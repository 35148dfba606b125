#pragma once

#include <memory>

namespace Utilities {
namespace Math {

// A running average over a sliding window of samples. No locks: one thread at a time uses an
// average; the data trackers call it under their own mutex.
class IMovingAverage {
public:
    virtual ~IMovingAverage() = default;

    // A new window; empties the average.
    virtual void setWindowSize(double size) = 0;
    // One sample; `time` is accepted for the interface and ignored by both kinds.
    virtual void addSample(double value, double time) = 0;
    virtual double getAverage() const = 0;
    // The running sum of the samples in the window.
    virtual double getSum() const = 0;
    // The largest running sum recorded (a sum, despite the name; each kind says when it records).
    virtual double getMaximumAverage() const = 0;
    virtual void clear() = 0;
    virtual double getNumSamples() const = 0;
    virtual bool isFull() const = 0;
};

using IMovingAveragePtr = std::shared_ptr<IMovingAverage>;

} // namespace Math
} // namespace Utilities
