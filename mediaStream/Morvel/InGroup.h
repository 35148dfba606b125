#pragma once

#include "mediaStream/Crell/OneD.h"
#include "mediaStream/Crell/RingBuffer.h"
#include "mediaStream/Morvel/MorvelFwd.h"
#include "mediaStream/Morvel/StageStatus.h"
#include "mediaStream/Morvel/StatsBatch.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A named group of input pins whose medias are processed together, one per pin, stage by stage.
// Guarded by the framework mutex.
class InGroup {
public:
    InGroup(const std::string& name, Morvel::TaskState* owner)
        : m_name(name), m_stats(2000, true, kMaxKeptStepTimes), m_owner(owner)
    {
    }

    std::string m_name;
    std::map<std::string, InPin*> m_pins;
    // Creation order, which is the order of the medias handed to process().
    std::vector<InPin*> m_order;
    Crell::RingBuffer<StageStatus> m_stages;
    // Stages already removed from the front: a stage's number is this plus its index.
    std::uint64_t m_removed = 0;
    // One past the highest stage number that was ever Pushing or Completed: where propagation of
    // the next step's outputs starts, without a scan of the stages.
    std::uint64_t m_propagatedEnd = 0;
    // Process jobs of a non-concurrent task taken while its first stage was not ready: still
    // counted as jobs, queued again one at a time as the first stage becomes ready.
    std::uint32_t m_parkedJobs = 0;
    // Process jobs of the group queued, reserved or running (not parked). A non-concurrent task
    // with one of them parks the jobs of its next stages at once, as a strand does: its steps
    // come one after the other anyway, and a job taken only to be parked costs a hand-off.
    std::uint32_t m_activeJobs = 0;
    // Microseconds from the origin of a step's most urgent input to the end of the step.
    Statistics::OneD m_stats;
    StatsBatch m_statsBatch{m_stats, StatsBatch::SinceOrigin};
    Morvel::TaskState* m_owner;
};
