#include "mediaStream/Morvel/Propagation.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MediaState.h"
#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Scheduler.h"
#include "mediaStream/Morvel/TaskState.h"
#include "mediaStream/Morvel/ThreadContext.h"
#include "utilities/ThreadChecker.h"

#include <algorithm>

namespace {

// The internal errors of doActualPushes, out of line: building their texts would otherwise make
// every call set up room for them.
[[noreturn]] __attribute__((noinline, cold)) void throwSameStage(std::int64_t k)
{
    throw stringf("Morvel::doActualPushes: Internal error: The current stage was the same as the previous "
                  "propagation stage. (index = %d)",
                  static_cast<int>(k));
}

[[noreturn]] __attribute__((noinline, cold)) void throwStageOutOfRange(std::int64_t k, std::size_t stages)
{
    throw stringf("Morvel::doActualPushes: Internal error: current index %i larger than number of stages %i",
                  static_cast<int>(k), static_cast<int>(stages));
}

// The index of the stage after the last one that has been propagated (Completed or Pushing).
std::int64_t propagatedEnd(const InGroup* group)
{
    if (group->m_propagatedEnd <= group->m_removed)
        return 0;
    return static_cast<std::int64_t>(group->m_propagatedEnd - group->m_removed);
}

bool stageComplete(const InGroup* group, std::size_t e, std::int64_t& priority)
{
    bool first = true;
    for (const InPin* pin : group->m_order) {
        if (pin->m_slots.size() <= e || pin->m_slots[e] == nullptr)
            return false;
        const std::int64_t p = Morvel::MediaFriend::priority(pin->m_slots[e]);
        priority = first ? p : std::max(priority, p);
        first = false;
    }
    return true;
}

// Places the media in the pin's slot for this step; returns the slot's index.
std::size_t placeInSlot(InPin* pin, Morvel::Media* media, std::int64_t offset)
{
    const std::int64_t e = static_cast<std::int64_t>(pin->m_slots.size()) + offset;
    if (e < 0)
        throw stringf("Morvel::doActualPushOntoPin: Internal error: The slot %d is not empty.", static_cast<int>(e));
    if (e < static_cast<std::int64_t>(pin->m_slots.size())) {
        if (pin->m_slots[static_cast<std::size_t>(e)])
            throw stringf("Morvel::doActualPushOntoPin: Internal error: The slot %d is not empty.",
                          static_cast<int>(e));
        pin->m_slots[static_cast<std::size_t>(e)] = media;
    } else {
        for (std::int64_t i = 0; i < offset; ++i)
            pin->m_slots.push_back(nullptr);
        pin->m_slots.push_back(media);
    }
    InGroup* group = pin->m_group;
    while (group->m_stages.size() < pin->m_slots.size())
        group->m_stages.push_back(StageStatus());
    return static_cast<std::size_t>(e);
}

// Stage e of the group is Scheduled: its job is queued (or reserved for this worker), or parked
// while the non-concurrent consumer has one already.
void scheduleStage(ThreadContext* context, InGroup* group, std::size_t e)
{
    Scheduler& scheduler = *context->m_scheduler;
    Morvel::TaskState* consumer = group->m_owner;
    ++consumer->m_jobCount;
    ++consumer->m_graph->m_jobCount;
    if (!consumer->m_concurrent && group->m_activeJobs > 0) {
        ++group->m_parkedJobs;
        return;
    }
    ++group->m_activeJobs;
    const Job job = Job::process(group, group->m_stages[e].priority);
    if (scheduler.coherent() && !context->m_coherentJob) {
        scheduler.addJobSpecificThread(context, job);
    } else {
        context->keepOrAddJob(job);
    }
}

// With handOver (the push's entry in the step's list), the push's own usage becomes the slot's and
// the entry is cleared, instead of the slot taking a usage of its own that the push's end then
// balances.
void pushOntoPin(ThreadContext* context, InPin* pin, Morvel::Media* media, std::int64_t offset,
                 Morvel::Media** handOver)
{
    Scheduler& scheduler = *context->m_scheduler;
    InGroup* group = pin->m_group;
    // The slot's usage is taken once the media is in a slot that keeps it: a refused slot, or one
    // of a stage already passed over, must not leave a usage that nobody holds.
    std::size_t e = placeInSlot(pin, media, offset);
    if (group->m_stages[e].mode != StageStatus::Assembling) {
        pin->m_slots[e] = nullptr;
        throw std::string("Morvel::doActualPushOntoPin: Internal error: The current stage was not assembling.");
    }
    if (handOver)
        *handOver = nullptr;
    else
        Morvel::MediaFriend::beginUsage(media);
    std::int64_t priority = 0;
    if (!stageComplete(group, e, priority))
        return;
    group->m_stages[e].priority = priority;
    group->m_stages[e].mode = StageStatus::Scheduled;
    // The queue limit holds a producer back while a non-concurrent consumer is behind, but never
    // the last worker that is free: it is the one that would have to process the stage before.
    if (static_cast<std::int64_t>(e) > static_cast<std::int64_t>(scheduler.queueMax()) &&
        context->m_task->m_graph->m_state == MorvelGraph::Running && !group->m_owner->m_concurrent &&
        scheduler.mayHoldBack()) {
        const std::uint64_t stageNumber = group->m_removed + e;
        scheduler.waitOnStage(context, group->m_stages[e]);
        e = static_cast<std::size_t>(stageNumber - group->m_removed);
        group->m_stages[e].mode = StageStatus::Scheduled;
    }
    scheduleStage(context, group, e);
}

// The media alone completes a new stage at the end of a group of one pin: where a push of the
// stage after the last propagated one goes, nearly every push. Placed without the general search
// for its slot and the check of the stage's other pins; false, with nothing done, for every other
// case (and for a stage at which the queue limit may hold the pusher back), left to pushOntoPin.
// The push's usage becomes the slot's.
bool pushAlone(ThreadContext* context, InPin* pin, Morvel::Media* media)
{
    InGroup* group = pin->m_group;
    const std::size_t e = pin->m_slots.size();
    if (group->m_order.size() != 1 || group->m_stages.size() != e || e > context->m_scheduler->queueMax())
        return false;
    pin->m_slots.push_back(media);
    StageStatus stage;
    stage.mode = StageStatus::Scheduled;
    stage.priority = Morvel::MediaFriend::priority(media);
    group->m_stages.push_back(stage);
    scheduleStage(context, group, e);
    return true;
}

} // namespace

void markStage(InGroup* group, std::size_t index, StageStatus::Mode mode)
{
    group->m_stages[index].mode = mode;
    group->m_propagatedEnd = std::max<std::uint64_t>(group->m_propagatedEnd, group->m_removed + index + 1);
}

void removeCompletedStages(InGroup* group)
{
    std::size_t run = 0;
    while (run < group->m_stages.size() && group->m_stages[run].mode == StageStatus::Completed)
        ++run;
    if (run == 0)
        return;
    group->m_stages.pop_front(run);
    for (InPin* pin : group->m_order)
        pin->m_slots.pop_front(std::min(run, pin->m_slots.size()));
    group->m_removed += run;
}

void doActualPushes(ThreadContext* context)
{
    TELVANE_ASSERT_HELD(context->m_scheduler->frameworkMutex());
    InGroup* own = context->m_group;
    std::int64_t offset = 0;
    if (own) {
        const std::int64_t k = context->m_stage - static_cast<std::int64_t>(own->m_removed);
        const std::int64_t c = propagatedEnd(own);
        if (k + 1 == c)
            throwSameStage(k);
        markStage(own, static_cast<std::size_t>(k), StageStatus::Pushing);
        offset = k - c;
    }
    for (ThreadContext::Push& push : context->m_pushes) {
        OutPin* pin = push.pin;
        Morvel::Media* media = push.media;
        Morvel::MediaFriend::setPriority(media, context->m_priority);
        if (own)
            Morvel::MediaFriend::setOriginTime(media, context->m_originTime);
        // The last consumer takes the push's usage: the earlier ones took their own, so that the
        // media outlives every push even when one of them lets the framework mutex go.
        const std::size_t consumers = pin->m_consumers.size();
        if (consumers == 1 && offset == 0 && pushAlone(context, pin->m_consumers[0], media)) {
            push.media = nullptr;
            continue;
        }
        for (std::size_t q = 0; q < consumers; ++q)
            pushOntoPin(context, pin->m_consumers[q], media, offset, q + 1 == consumers ? &push.media : nullptr);
    }
    if (own == nullptr)
        return;
    // Stages before this one may have been removed while a push waited.
    const std::int64_t k = context->m_stage - static_cast<std::int64_t>(own->m_removed);
    if (k < 0 || k >= static_cast<std::int64_t>(own->m_stages.size()))
        throwStageOutOfRange(k, own->m_stages.size());
    // Its slots were emptied as the step took its medias.
    markStage(own, static_cast<std::size_t>(k), StageStatus::Completed);
    removeCompletedStages(own);
}

void doActualEndMediaUsages(ThreadContext* context)
{
    for (const ThreadContext::Push& push : context->m_pushes) {
        // Null where a slot took the push's usage over.
        if (push.media)
            Morvel::endMediaUsage(push.media);
    }
    context->m_pushes.clear();
}
