#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"
#include "mediaStream/Morvel/StageStatus.h"

#include <cstddef>

// The data path: after a step that did not fail, each collected push goes into every connected
// input pin, in the slot that belongs to the step's place in its own input order, and complete
// stages get process jobs. Framework mutex held; a pusher held back by the queue limit releases it
// while it waits.
void doActualPushes(ThreadContext* context);
// Ends the push usage of every collected media and empties the lists; after the job has ended.
void doActualEndMediaUsages(ThreadContext* context);
// Sets the mode of stage `index`; Pushing and Completed move the group's propagation end.
// Framework mutex held.
void markStage(InGroup* group, std::size_t index, StageStatus::Mode mode);
// Drops the leading run of Completed stages of a group. Framework mutex held.
void removeCompletedStages(InGroup* group);
