#include "IScreenDecoder.h"

#include <deque>

QueueExaminer IScreenDecoder::getQueueExaminer() const
{
    return [](std::deque<DecoderData>&) { return DecodeMode::Normal; };
}
