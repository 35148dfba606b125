#include "mediaStream/Morvel/ThreadContext.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"

#include <cstring>

namespace {

// Room for the pushes of a typical step, so that steady-state steps allocate nothing.
constexpr std::size_t kReservedPushes = 16;

thread_local ThreadContext* tCurrent = nullptr;

} // namespace

ThreadContext::ThreadContext(Scheduler* scheduler, std::uint32_t index)
    : m_scheduler(scheduler), m_index(index), m_sem(stringf("TdCxt::semOpt%u", index))
{
    m_inputs.reserve(kReservedPushes);
    m_pushPins.reserve(kReservedPushes);
    m_pushMedias.reserve(kReservedPushes);
}

ThreadContext::~ThreadContext() = default;

ThreadContext* ThreadContext::current()
{
    return tCurrent;
}

void ThreadContext::setCurrent(ThreadContext* context)
{
    tCurrent = context;
}

std::atomic<std::uint64_t> OutPin::s_removals{0};

OutPin* ThreadContext::findPin(const std::string& group, const std::string& pin)
{
    const std::uint64_t removals = OutPin::s_removals.load(std::memory_order_relaxed);
    for (const CachedPin& cached : m_cachedPins) {
        if (cached.task == m_task && cached.removals == removals && cached.pin->m_name == pin &&
            cached.pin->m_group->m_name == group)
            return cached.pin;
    }
    const auto foundGroup = m_task->m_outGroups.find(group);
    if (foundGroup == m_task->m_outGroups.end())
        return nullptr;
    const auto foundPin = foundGroup->second->m_pins.find(pin);
    if (foundPin == foundGroup->second->m_pins.end())
        return nullptr;
    CachedPin& slot = m_cachedPins[m_nextCachedPin];
    m_nextCachedPin = (m_nextCachedPin + 1) % kCachedPins;
    slot.task = m_task;
    slot.removals = removals;
    slot.pin = foundPin->second;
    return foundPin->second;
}

void ThreadContext::push(const std::string& group, const std::string& pin, Morvel::Media* media)
{
    // The task's pins cannot change while its graph runs, so they are read without the mutex.
    Morvel::Task* task = m_task->m_task;
    if (media == nullptr)
        throw stringf("Morvel::Task: The \"%s\" task \"%s\" tried to push a null media on output pin \"%s\".",
                      task->getClassName().c_str(), task->getName().c_str(), pin.c_str());
    OutPin* outPin = findPin(group, pin);
    if (outPin == nullptr) {
        if (m_task->m_outGroups.find(group) == m_task->m_outGroups.end())
            throw stringf("Morvel::Task::push: [%s] ![%s]! [%s] ->: Task has no such output group.",
                          task->getName().c_str(), group.c_str(), pin.c_str());
        throw stringf("Morvel::Task::push: [%s] [%s] ![%s]! ->: Task's output group has no such output pin.",
                      task->getName().c_str(), group.c_str(), pin.c_str());
    }
    if (!outPin->m_type.empty() && std::strcmp(outPin->m_type.c_str(), media->getType()) != 0)
        throw stringf("Morvel::Task::push: [%s] [%s] [%s] ->: Attempted to push a Media of type %s, but the output pin "
                      "is specified for type %s.",
                      task->getName().c_str(), group.c_str(), pin.c_str(), media->getType(), outPin->m_type.c_str());
    m_pushPins.push_back(outPin);
    m_pushMedias.push_back(media);
    _mediaBeginUsage(media);
}
