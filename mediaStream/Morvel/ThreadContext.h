#pragma once

#include "mediaStream/Crell/Semaphore.h"
#include "mediaStream/Morvel/MorvelFwd.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/Morvel/Scheduler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Crell {
class Thread;
}

// One worker of the scheduler and the Output handed to the steps it runs. The push lists belong
// to the worker; the rest is read and written under the framework mutex.
class ThreadContext : public Morvel::Output {
public:
    ThreadContext(Scheduler* scheduler, std::uint32_t index);
    ~ThreadContext() override;

    void push(const std::string& group, const std::string& pin, Morvel::Media* media) override;

    Scheduler* m_scheduler;
    std::uint32_t m_index;
    bool m_coherentJob = false;
    Morvel::TaskState* m_task = nullptr;
    std::int64_t m_priority = INT64_MAX;
    std::int64_t m_originTime = 0;
    std::int64_t m_stage = 0;
    InGroup* m_group = nullptr;
    std::vector<Morvel::Media*> m_inputs;
    // A step's pushes in order, each with the usage it took of its media (the media is null once
    // a slot has taken that usage over).
    struct Push {
        OutPin* pin;
        Morvel::Media* media;
    };
    std::vector<Push> m_pushes;
    Crell::Semaphore m_sem;
    std::unique_ptr<Crell::Thread> m_thread;
    // The working job: valid while m_working.
    Job m_job;
    bool m_working = false;
    // The job reserved for this worker by thread-coherent scheduling: valid while m_coherentJob.
    Job m_reservedJob;
    // Set when the source being produced asks for its next production during its own step: the
    // request is applied under the framework mutex the scheduler takes after the step anyway.
    bool m_productionAsked = false;
    // While the worker propagates a step's results, one job it adds may go unposted ("kept"):
    // the worker takes the first pending job itself next, so nobody else needs waking for it.
    // A worker that is about to wait or to run conclude code posts its kept job first.
    bool m_mayKeepJob = false;
    bool m_keptJob = false;
    // The kept job, valid while m_keptJob: it is not in the pending queue.
    Job m_kept;
    // The posts of the other jobs added meanwhile, made once the worker has let go of the framework
    // mutex (or before it waits or runs conclude code).
    unsigned m_deferredPosts = 0;
    // The tick at the end of the worker's last step, and whether it went on from there without
    // waiting (Scheduler::stepBegin).
    std::uint64_t m_lastTick = 0;
    bool m_lastTickValid = false;
    // Jobs in the pending queue, unposted, that this worker takes itself: those it queued while it
    // was the only worker (posted when it waits, concludes or ends).
    unsigned m_ownJobs = 0;
    // How many of the scheduler's left jobs this worker left (Scheduler::m_leftJobs).
    unsigned m_leftByMe = 0;

    // The output pins this worker's steps pushed to last, by task and names: a step pushes to
    // the same few pins every time, and the names are compared faster than they are looked up.
    static constexpr std::uint16_t kNoTypeRow = 0xFFFF;
    struct CachedPin {
        const Morvel::TaskState* task = nullptr;
        std::uint64_t removals = 0;
        OutPin* pin = nullptr;
        // The row of a media type that was found to fit the pin's type, or none.
        std::uint16_t typeRow = kNoTypeRow;
    };
    static constexpr std::size_t kCachedPins = 4;
    CachedPin m_cachedPins[kCachedPins];
    std::size_t m_nextCachedPin = 0;

    // Adds a job while this worker, on its own thread, propagates a step's results: kept when it
    // keeps none yet (as Scheduler::addJob would, without asking which worker runs here), else
    // handed to the scheduler. Framework mutex held.
    void keepOrAddJob(const Job& job)
    {
        if (m_mayKeepJob && !m_keptJob) {
            m_kept = job;
            m_keptJob = true;
            return;
        }
        m_scheduler->addJob(job);
    }

    // The worker running on this thread, or null. Inline: asked on every job a step adds.
    static ThreadContext* current() { return s_current; }
    static void setCurrent(ThreadContext* context) { s_current = context; }

private:
    static inline thread_local ThreadContext* s_current = nullptr;

    // The task's output pin of that group and name, looked up by name and entered in the cache;
    // null if it has none.
    CachedPin* lookUpPin(const std::string& group, const std::string& pin, std::uint64_t removals);
    // Throws the text for a push of a null media, to a pin the task does not have (no cache entry)
    // or of a media that does not fit the pin's type.
    [[noreturn]] void refusePush(const std::string& group, const std::string& pin, const Morvel::Media* media,
                                 const CachedPin* cached) const;
    // Whether the media may be pushed on the cached pin: of the pin's type, or any if it has none.
    static bool typeFits(CachedPin& cached, const Morvel::Media* media);
};
