#include "mediaStream/Morvel/ThreadContext.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MediaState.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"



namespace {

// Room for the pushes of a typical step, so that steady-state steps allocate nothing.
constexpr std::size_t kReservedPushes = 16;

// Pin and type names are a few characters: compared in place, they cost less than the library's
// call, which is made for long texts (two of them on every push).
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// The media's type is that of the pin, as the C strings compare (to the first end of either).
bool sameType(const std::string& pinType, const char* mediaType)
{
    const char* x = pinType.c_str();
    for (std::size_t i = 0;; ++i) {
        if (x[i] != mediaType[i])
            return false;
        if (x[i] == '\0')
            return true;
    }
}

} // namespace

ThreadContext::ThreadContext(Scheduler* scheduler, std::uint32_t index)
    : m_scheduler(scheduler), m_index(index), m_sem(stringf("TdCxt::semOpt%u", index))
{
    m_inputs.reserve(kReservedPushes);
    m_pushPins.reserve(kReservedPushes);
    m_pushMedias.reserve(kReservedPushes);
}

ThreadContext::~ThreadContext() = default;

std::atomic<std::uint64_t> OutPin::s_removals{0};

OutPin* ThreadContext::findPin(const std::string& group, const std::string& pin)
{
    const std::uint64_t removals = OutPin::s_removals.load(std::memory_order_relaxed);
    for (const CachedPin& cached : m_cachedPins) {
        if (cached.task == m_task && cached.removals == removals && sameName(cached.pin->m_name, pin) &&
            sameName(cached.pin->m_group->m_name, group))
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
    if (!outPin->m_type.empty() && !sameType(outPin->m_type, Morvel::MediaFriend::type(media)))
        throw stringf("Morvel::Task::push: [%s] [%s] [%s] ->: Attempted to push a Media of type %s, but the output pin "
                      "is specified for type %s.",
                      task->getName().c_str(), group.c_str(), pin.c_str(), media->getType(), outPin->m_type.c_str());
    m_pushPins.push_back(outPin);
    m_pushMedias.push_back(media);
    Morvel::MediaFriend::beginUsage(media);
}
