#include "mediaStream/Morvel/ThreadContext.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MediaState.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"

#include <cstring>

namespace {

// Room for the pushes of a typical step, so that steady-state steps allocate nothing.
constexpr std::size_t kReservedPushes = 16;

template <typename Word> Word loadWord(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof(Word));
    return word;
}

// Pin and group names are a few characters: compared a word at a time in place, they cost less
// than the library's call, which is made for long texts (two of them on every push). Equal sizes
// leave the n + 1 bytes up to and with the terminating null to compare, all of them readable in
// both; the last word overlaps the one before it where n + 1 is not a multiple of its size.
bool sameName(const std::string& a, const std::string& b)
{
    const std::size_t bytes = a.size() + 1;
    if (bytes != b.size() + 1)
        return false;
    const char* x = a.c_str();
    const char* y = b.c_str();
    if (bytes >= 8) {
        for (std::size_t i = 0; i + 8 < bytes; i += 8) {
            if (loadWord<std::uint64_t>(x + i) != loadWord<std::uint64_t>(y + i))
                return false;
        }
        return loadWord<std::uint64_t>(x + bytes - 8) == loadWord<std::uint64_t>(y + bytes - 8);
    }
    if (bytes >= 4)
        return loadWord<std::uint32_t>(x) == loadWord<std::uint32_t>(y) &&
               loadWord<std::uint32_t>(x + bytes - 4) == loadWord<std::uint32_t>(y + bytes - 4);
    if (bytes >= 2)
        return loadWord<std::uint16_t>(x) == loadWord<std::uint16_t>(y) &&
               loadWord<std::uint16_t>(x + bytes - 2) == loadWord<std::uint16_t>(y + bytes - 2);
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
    m_pushes.reserve(kReservedPushes);
}

ThreadContext::~ThreadContext() = default;

std::atomic<std::uint64_t> OutPin::s_removals{0};

// Out of line: only the first push of a task to a pin, after a pin was deleted anywhere, or past
// the cached few comes here.
ThreadContext::CachedPin* ThreadContext::lookUpPin(const std::string& group, const std::string& pin,
                                                   std::uint64_t removals)
{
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
    slot.typeRow = kNoTypeRow;
    return &slot;
}

inline bool ThreadContext::typeFits(CachedPin& cached, const Morvel::Media* media)
{
    const std::string& pinType = cached.pin->m_type;
    if (pinType.empty())
        return true;
    // A type name has a row of its own unless it shares the last one: a row that fitted once fits
    // every media of that row.
    const std::uint16_t row = Morvel::MediaFriend::typeRow(media);
    if (row == cached.typeRow)
        return true;
    if (!sameType(pinType, Morvel::MediaFriend::type(media)))
        return false;
    if (row != Morvel::kSharedTypeRow)
        cached.typeRow = row;
    return true;
}

// Out of line: building the texts would otherwise make every push set up room for them.
__attribute__((noinline, cold)) void ThreadContext::refusePush(const std::string& group, const std::string& pin,
                                                               const Morvel::Media* media,
                                                               const CachedPin* cached) const
{
    const Morvel::Task* task = m_task->m_task;
    if (media == nullptr)
        throw stringf("Morvel::Task: The \"%s\" task \"%s\" tried to push a null media on output pin \"%s\".",
                      task->getClassName().c_str(), task->getName().c_str(), pin.c_str());
    if (cached == nullptr) {
        if (m_task->m_outGroups.find(group) == m_task->m_outGroups.end())
            throw stringf("Morvel::Task::push: [%s] ![%s]! [%s] ->: Task has no such output group.",
                          task->getName().c_str(), group.c_str(), pin.c_str());
        throw stringf("Morvel::Task::push: [%s] [%s] ![%s]! ->: Task's output group has no such output pin.",
                      task->getName().c_str(), group.c_str(), pin.c_str());
    }
    throw stringf("Morvel::Task::push: [%s] [%s] [%s] ->: Attempted to push a Media of type %s, but the output pin "
                  "is specified for type %s.",
                  task->getName().c_str(), group.c_str(), pin.c_str(), media->getType(), cached->pin->m_type.c_str());
}

void ThreadContext::push(const std::string& group, const std::string& pin, Morvel::Media* media)
{
    if (media == nullptr)
        refusePush(group, pin, media, nullptr);
    // The task's pins cannot change while its graph runs, so they are read without the mutex. The
    // cache is looked through here rather than in a call: the call cost about as much.
    const std::uint64_t removals = OutPin::s_removals.load(std::memory_order_relaxed);
    CachedPin* cached = nullptr;
    for (CachedPin& entry : m_cachedPins) {
        if (entry.task == m_task && entry.removals == removals && sameName(entry.pin->m_name, pin) &&
            sameName(entry.pin->m_group->m_name, group)) {
            cached = &entry;
            break;
        }
    }
    if (cached == nullptr)
        cached = lookUpPin(group, pin, removals);
    if (cached == nullptr || !typeFits(*cached, media))
        refusePush(group, pin, media, cached);
    m_pushes.push_back(Push{cached->pin, media});
    Morvel::MediaFriend::beginUsage(media);
}
