/*
 * Turns averaged frame times into a requested frame rate that ignores small fluctuations. Samples
 * only feed the average; the band moves when a rate is read or supplied directly, and the request
 * is then taken from the band by index.
 */
#include "RateCalculator.h"

#include "utilities/Exception.h"

#include <cmath>

namespace KinetraMediaStream {

RateCalculator::RateCalculator(const RateCalcParams& params)
    : m_tolerance(params.tolerance), m_selector(params.selector), m_movingAverage(params.movingAverage)
{
    // A selector outside the band would index past the thresholds.
    if (paramsAreInvalid(params) || params.selector < 0 || params.selector > 2)
        throw Utilities::Exception("RateCalculator::RateCalculator - Invalid params passed to RateCalculator");
    // Needs m_tolerance, which the initializer list has already set.
    setThresholds(params.initialRate);
}

bool RateCalculator::paramsAreInvalid(const RateCalcParams& params)
{
    return params.initialRate == -1.0f || params.tolerance == -1.0f || !params.movingAverage;
}

void RateCalculator::setThresholds(float centre)
{
    m_thresholds[1] = centre;
    m_thresholds[0] = (1.0f + m_tolerance) * centre;
    m_thresholds[2] = (1.0f - m_tolerance) * centre;
}

void RateCalculator::addSample(double frameTimeMs) const
{
    m_movingAverage->addSample(frameTimeMs, 0.0);
}

// The returned reference is to a member that later calls overwrite. Before the first sample the
// request comes from the initial band, while the record's other fields are still 0.
const RateCalculator::Rates& RateCalculator::getRates()
{
    updateBand();
    m_rates.requestRate = selected();
    return m_rates;
}

// Unlike getRates, leaves requestRate in the record untouched.
float RateCalculator::getCalculatedRate()
{
    updateBand();
    return selected();
}

void RateCalculator::updateWithThresholds(float rate)
{
    applyPotential(rate);
}

void RateCalculator::updateBand()
{
    if (!(m_movingAverage->getNumSamples() > 0))
        return;
    const float average = static_cast<float>(m_movingAverage->getAverage());
    // Also when the average is not a number: the comparison fails and the pipeline is fast.
    const float potential = average >= 1.0f ? 1000.0f / average : 1000.0f;
    applyPotential(potential);
}

void RateCalculator::applyPotential(float potential)
{
    // With a band of 63/60/57, an average of 16 ms gives 62.5 and the band stays. An average of 20
    // ms gives 50, so the band becomes 52.5/50/47.5 and selector 2 requests 47.5.
    if (potential < m_thresholds[2] || potential > m_thresholds[0])
        setThresholds(potential);
    m_rates.bandHigh = m_thresholds[0];
    m_rates.bandCurrent = m_thresholds[1];
    m_rates.bandLow = m_thresholds[2];
    // Stored even when the band stays, so it follows the average more closely than the request
    // does.
    m_rates.potentialSpeed = potential;
}

float RateCalculator::selected() const
{
    return m_thresholds[m_selector];
}

} // namespace KinetraMediaStream
