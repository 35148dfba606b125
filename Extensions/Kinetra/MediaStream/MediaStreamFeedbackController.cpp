/*
 * Feeds each frame time to a rate calculator and, at most once per publication interval, sends the
 * calculated rate to the video control and records five statistics. The frame callback drives
 * everything, and there is no timer thread, so nothing is published while no frames arrive.
 * Trackers are created in the constructor and removed in the destructor.
 */
#include "MediaStreamFeedbackController.h"

#include "utilities/CxxConvert.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/Statistics/ValueTracker.h"

namespace KinetraMediaStream {

namespace {

// The order is a contract: trackers are addressed by index, so it must match the values array in
// updateExperience.
const char* const kTrackerNames[] = {"RateControl.RequestRate", "RateControl.PotentialSpeed", "RateControl.Band.High",
                                     "RateControl.Band.Current", "RateControl.Band.Low"};

} // namespace

MediaStreamFeedbackController::MediaStreamFeedbackController(IMediaStreamVideoControl& control,
                                                             std::shared_ptr<Utilities::Statistics> statistics, int id,
                                                             Utilities::ISteadyClockPtr clock)
    : m_control(control), m_id(id), m_publication(clock),
      m_trackers(Cxx::buildPath(Utilities::Statistics::delimiter(), "MediaStream", "FeedbackController", id),
                 std::move(statistics))
{
    // With 60 and a tolerance of 0.05 the first band is 63/60/57, and selector 2 requests its
    // lower edge, 57.
    RateCalculator::RateCalcParams params;
    params.initialRate = kInitialRate;
    params.tolerance = kTolerance;
    params.selector = kSelector;
    params.movingAverage = std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kWindow);
    m_calculator = std::make_shared<RateCalculator>(params);
    for (const char* name : kTrackerNames)
        m_trackers.createTracker<Utilities::ValueTracker>(name, kTrackerWindow, clock);
}

MediaStreamFeedbackController::~MediaStreamFeedbackController()
{
    m_trackers.removeCreatedStats();
}

void MediaStreamFeedbackController::updateExperience(std::shared_ptr<Utilities::Statistics>, float frameTimeMs)
{
    m_calculator->addSample(static_cast<double>(frameTimeMs));
    // Every sample is counted before this check, so frames between publications still shape the
    // average. Exactly 50 ms does not publish yet.
    if (!(m_publication.elapsed() > kPublicationMs))
        return;
    const RateCalculator::Rates rates = m_calculator->getRates();
    // The weak pointer identifies this pipeline to the control without keeping it alive.
    m_control.updateRate(rates.requestRate, std::weak_ptr<IFeedbackController>(shared_from_this()));
    const float values[] = {rates.requestRate, rates.potentialSpeed, rates.bandHigh, rates.bandCurrent, rates.bandLow};
    for (unsigned long i = 0; i < 5; ++i)
        m_trackers[i]->addSample(values[i]);
    // Restarted last, so the next interval counts from the end of this publication.
    m_publication.start();
}

void MediaStreamFeedbackController::requestFullScreen()
{
    m_control.requestFullScreen();
}

} // namespace KinetraMediaStream
