/*
 * Builds the graph's decoder stage as a rate-observed TestH264Decoder named from the given name,
 * registers it through appendTask and returns that same task.
 */
#include "mediaStream/receive/testing/DecodingConsumerFactory.h"

#include "mediaStream/receive/RateObserverT.h"
#include "mediaStream/receive/testing/TestH264Decoder.h"

namespace MediaStream {
namespace Testing {

Morvel::Task* DecodingConsumerFactory::createDecoder(const std::string& name, int)
{
    auto* task = new RateObserverT<TestH264Decoder>("mfxdecoder" + name);
    appendTask(task);
    return task;
}

} // namespace Testing
} // namespace MediaStream
