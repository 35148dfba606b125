#pragma once

#include "IMediaStreamVideoControl.h"
#include "RateCalculator.h"

#include "Extensions/Kinetra/DecodePipeline/IFeedbackController.h"
#include "utilities/Math/ISteadyClock.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/Statistics/StdTimer.h"

#include <memory>

namespace KinetraMediaStream {

// The feedback controller of one MediaStream decode pipeline (one slice): every finished frame's
// time goes into a 50-sample average; more than 50 ms after the last publication the band's
// requested rate goes to the video control and the five "RateControl" trackers are published under
// "MediaStream:FeedbackController:<id>". Must be owned by a std::shared_ptr (the video control
// holds it weakly). Called only on its pipeline's decode thread; no lock. The video control
// outlives it.
class MediaStreamFeedbackController : public IFeedbackController,
                                      public std::enable_shared_from_this<MediaStreamFeedbackController> {
public:
    static constexpr int kWindow = 50;
    static constexpr float kInitialRate = 60.0f;
    static constexpr float kTolerance = 0.05f;
    static constexpr int kSelector = 2;
    static constexpr double kPublicationMs = 50.0;
    static constexpr int kTrackerWindow = 300;

    // clock: the publication timer's clock (the steady clock when empty).
    MediaStreamFeedbackController(IMediaStreamVideoControl& control, std::shared_ptr<Utilities::Statistics> statistics,
                                  int id, Utilities::ISteadyClockPtr clock = nullptr);
    ~MediaStreamFeedbackController() override;

    // The statistics argument is not used.
    void updateExperience(std::shared_ptr<Utilities::Statistics> node, float frameTimeMs) override;
    void requestFullScreen() override;

    std::shared_ptr<Utilities::Statistics> statisticsNode() const { return m_trackers.statsNode(); }
    // The slice index of its pipeline.
    int id() const { return m_id; }

private:
    std::shared_ptr<RateCalculator> m_calculator;
    IMediaStreamVideoControl& m_control;
    int m_id;
    Utilities::MillisecondTimer m_publication;
    Utilities::DataTrackerHelper m_trackers;
};

} // namespace KinetraMediaStream
