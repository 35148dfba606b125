#include "IScreenDecoder.h"

QueueExaminer IScreenDecoder::getQueueExaminer() const
{
    return [](DecodeQueue&) { return DecodeMode::Normal; };
}
