/*
 * Sets up a task's record and, on destruction, takes it out of the web of raw pointers that ties
 * it to other tasks. Pin connections and synchronization links are each held at both ends, so the
 * destructor clears the far end before the near one is freed.
 */
#include "mediaStream/Morvel/TaskState.h"

#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"

#include <algorithm>

namespace Morvel {

TaskState::TaskState(Task* task, bool isSource, bool concurrent)
    : m_task(task), m_isSource(isSource), m_concurrent(concurrent), m_stats(2000, true, kMaxKeptStepTimes)
{
}

TaskState::~TaskState()
{
    for (auto& group : m_inGroups) {
        for (InPin* pin : group.second->m_order) {
            // A filled slot holds one usage of its media, which nothing else would end.
            for (std::size_t i = 0; i < pin->m_slots.size(); ++i) {
                if (pin->m_slots[i])
                    endMediaUsage(pin->m_slots[i]);
            }
            if (pin->m_source) {
                auto& consumers = pin->m_source->m_consumers;
                consumers.erase(std::remove(consumers.begin(), consumers.end(), pin), consumers.end());
            }
            delete pin;
        }
        delete group.second;
    }
    for (auto& group : m_outGroups) {
        for (auto& pin : group.second->m_pins) {
            // The task's own input pins have already left these lists, so a self-connection
            // touches no deleted pin.
            for (InPin* consumer : pin.second->m_consumers)
                consumer->m_source = nullptr;
            delete pin.second;
        }
        delete group.second;
    }
    for (TaskState* receiver : m_synchReceivers)
        receiver->m_synchSource = nullptr;
    if (m_synchSource) {
        auto& receivers = m_synchSource->m_synchReceivers;
        receivers.erase(std::remove(receivers.begin(), receivers.end(), this), receivers.end());
    }
}

} // namespace Morvel
