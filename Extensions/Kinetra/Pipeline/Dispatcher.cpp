#include "Dispatcher.h"

#include "SingleVideoCodecEncodePipeline.h"

namespace Pipeline {

void Dispatcher::dispatch(const EncodedData& chunk)
{
    m_pipeline->dispatch(chunk);
}

} // namespace Pipeline
