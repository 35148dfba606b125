/*
 * Turns a stage mode held as a plain integer into its enumerator's name, with "Unknown" for a
 * number outside the enum.
 */
#include "mediaStream/Morvel/StageStatus.h"

const char* StageStatus::mode2string(std::int32_t mode)
{
    switch (mode) {
    case Assembling:
        return "Assembling";
    case Scheduled:
        return "Scheduled";
    case Pushing:
        return "Pushing";
    case Blocked:
        return "Blocked";
    case Processing:
        return "Processing";
    case Completed:
        return "Completed";
    }
    return "Unknown";
}
