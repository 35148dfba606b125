#pragma once

#include "Extensions/Kinetra/VideoComponents/IFrameDispatcher.h"

namespace Pipeline {

class SingleVideoCodecEncodePipeline;

// The encoder's way back into its pipeline: forwards every chunk to the pipeline's dispatch. The
// pipeline outlives its encoder's dispatches (it stops the encoder's work before it goes).
// Called on the encoder's worker threads.
class Dispatcher : public IFrameDispatcher {
public:
    explicit Dispatcher(SingleVideoCodecEncodePipeline* pipeline) : m_pipeline(pipeline) {}
    void dispatch(const EncodedData& chunk) override;

private:
    SingleVideoCodecEncodePipeline* m_pipeline;
};

} // namespace Pipeline
