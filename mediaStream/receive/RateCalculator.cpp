#include "mediaStream/receive/RateCalculator.h"

#include "utilities/Exception.h"

#include <cmath>

namespace MediaStream {

RateCalculator::RateCalculator(const RateCalcParams& params)
    : m_tolerance(params.tolerance),
      m_reportedValue(params.reportedValue >= 0 && params.reportedValue <= 2 ? params.reportedValue : 2),
      m_movingAverage(params.movingAverage), m_stageId(params.stageId)
{
    if (paramsAreInvalid(params)) {
        throw Utilities::Exception("Invalid params passed to RateCalculator");
    }
    setThresholds(params.initialRate);
}

RateCalculator::~RateCalculator() = default;

bool RateCalculator::paramsAreInvalid(const RateCalcParams& params)
{
    return params.initialRate == -1.0f || params.tolerance == -1.0f || !params.movingAverage || params.stageId == -1;
}

void RateCalculator::addSample(double milliseconds)
{
    m_movingAverage->addSample(milliseconds, 0);
}

float RateCalculator::getCalculatedRate()
{
    if (m_movingAverage->getNumSamples() > 0) {
        const float duration = static_cast<float>(m_movingAverage->getAverage());
        const float measured = duration >= 1.0f ? 1000.0f / duration : 1000.0f;
        updateWithThresholds(measured);
    }
    return m_band[m_reportedValue];
}

void RateCalculator::setThresholds(float rate)
{
    m_band[1] = rate;
    m_band[0] = (1.0f + m_tolerance) * rate;
    m_band[2] = (1.0f - m_tolerance) * rate;
}

void RateCalculator::updateWithThresholds(float rate)
{
    if (m_band[2] > rate || rate > m_band[0]) {
        setThresholds(rate);
    }
}

} // namespace MediaStream
