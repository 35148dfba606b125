#include "IScreenDecoder.h"

QueueExaminer IScreenDecoder::getQueueExaminer() const
{
    return [](std::deque<DecoderData>&) { return DecodeMode::Normal; };
}
