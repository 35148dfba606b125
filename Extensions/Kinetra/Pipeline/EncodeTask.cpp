#include "EncodeTask.h"

namespace Pipeline {

EncodeTask::EncodeTask(const ImageUpdate& update)
    : capturerIndex(update.capturerIndex), frameNumber(update.frameNumber), frame(update.frame),
      onFinished(update.onFinished)
{
}

bool EncodeTask::isValid() const
{
    return static_cast<bool>(frame);
}

void EncodeTask::notifyFinished(bool checkIn)
{
    if (checkIn)
        frame.checkIn();
    if (onFinished)
        onFinished();
}

} // namespace Pipeline
