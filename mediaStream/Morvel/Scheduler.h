#pragma once

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/Semaphore.h"
#include "mediaStream/Morvel/Job.h"
#include "mediaStream/Morvel/JobQueue.h"
#include "mediaStream/Morvel/MorvelFwd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Runs the steps of every running graph on a pool of worker threads ("MS_%03luS%03luT%03luof%03lu").
// Jobs wait in an ordered queue under the framework mutex; a step runs without any framework lock.
// Lock order: mtxThreads before the framework mutex.
class Scheduler {
public:
    // Makes one worker.
    explicit Scheduler(Crell::Mutex& mutex);
    // Ends every worker and waits until each has finished, also while graphs still have jobs.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Stops the running graphs, replaces the workers by n new ones and starts the graphs again.
    void setNumThreads(std::uint32_t n);
    std::uint32_t getNumThreads();
    void setWorkerThreadPriorities(int priority);
    void setInputPinQueueMax(std::uint32_t n);
    std::uint32_t getInputPinQueueMax();
    void setThreadCoherentScheduling(bool flag);

    // The framework mutex is held from here to conclude (checked in the checked builds).
    std::int64_t getNextProductionPriority();
    bool suggestProduction(Morvel::TaskState* task);
    // A job added by a worker while it propagates a step's results may be kept unposted for that
    // worker (ThreadContext::m_keptJob).
    void addJob(const Job& job);
    // Posts the calling worker's kept job and deferred posts, if any. Framework mutex held.
    void releaseKeptJob();
    // Reserves the job for the calling worker (thread-coherent scheduling): it runs it next.
    void addJobSpecificThread(ThreadContext* context, const Job& job);
    // Ends the worker's job (its working job) and concludes the job's graph when that was its
    // last job. With takeNext, a job the worker knows to be its own next (the one it reserved,
    // kept or left) becomes its working job at once, and the framework mutex stays held; else the
    // mutex is released (releaseMutex).
    void endJob(ThreadContext* context, bool takeNext = true);
    // Releases the framework mutex held by a worker, then makes the posts its step deferred.
    void releaseMutex(ThreadContext* context);
    // Runs every task's conclude and the callback with the mutex released; held on entry and return.
    void conclude(MorvelGraph* graph);
    // Commences the graph and lets it run. These three take the framework mutex themselves.
    void start(Morvel::Task* task);
    std::string jobs2string();
    std::string threads2string();

    // Queue limit: whether a pusher may be held back without leaving the pool without a free
    // worker. Framework mutex held.
    bool mayHoldBack() const { return m_blockedWorkers + 1 < m_workerCount; }
    // Blocks the worker on its semaphore with the framework mutex released; the stage is Blocked
    // with the worker as its waiter. Framework mutex held on entry and return.
    void waitOnStage(ThreadContext* context, StageStatus& stage);

    // The worker loop.
    void execute(ThreadContext* context);

    // Framework mutex held for the two settings.
    bool coherent() const { return m_coherent; }
    std::uint32_t queueMax() const { return m_queueMax; }
    // The framework mutex, for the checks of the functions that run with it held.
    Crell::Mutex& frameworkMutex() const { return m_mutex; }

private:
    // Makes the first pending (or the reserved) job the worker's working job; framework mutex
    // held on return.
    void takeJob(ThreadContext* context);
    // The job the worker reserved, or the first pending one when it kept or left one, as its
    // working job. Framework mutex held; false when it has none of its own.
    bool takeOwnJob(ThreadContext* context);
    // One unit of the left jobs, if there is one.
    bool claimLeftJob();
    // Posts the left jobs beyond one for each spinning worker.
    void settleLeftJobs();
    // Spins on the job semaphore as a spinning worker, then watches while jobs keep being left;
    // true when it took a post or a left job.
    bool spinForJob();
    // Waits on the job semaphore as a sleeping worker, unless a left job can be taken.
    void sleepForJob();
    // The tick a step starts at: the end of the worker's previous step when it went on to this one
    // without waiting (the clock is read once between two steps, and a step's time includes the
    // hand-over from the one before it), else now.
    std::uint64_t stepBegin(ThreadContext* context);
    void executeProduction(ThreadContext* context);
    void executeProcess(ThreadContext* context);
    void skipStage(InGroup* group, std::size_t index);
    // The worker waiting on the stage after stage number `stage` when that one is Blocked, taken
    // off it.
    ThreadContext* takeNextWaiter(InGroup* group, std::int64_t stage);
    // Queues one parked job of the group again when its first stage is ready (or its graph is
    // concluding badly, when every stage is passed over).
    void resumeParked(InGroup* group);
    void failJob(const Job& job, const std::string& text);
    // Ends every worker and waits until each has finished: mtxThreads held.
    void terminateWorkers();
    void createWorkers(std::uint32_t n);

    Crell::Mutex& m_mutex;
    Crell::Semaphore m_semJobs;
    std::uint32_t m_queueMax = 0xFFFFFFFFu;
    bool m_coherent = false;
    std::uint32_t m_number = 0;
    JobQueue m_pending;
    // The working jobs are the workers' own (ThreadContext::m_job): taking and ending one costs
    // no set operation. The list of contexts for the dumps, under the framework mutex.
    std::vector<ThreadContext*> m_contexts;
    // Taken by every production step, under the framework mutex.
    std::atomic<std::int64_t> m_nextPriority{INT64_MAX - 1};
    // The workers, owned here: made by createWorkers, ended and joined by terminateWorkers.
    std::vector<std::unique_ptr<ThreadContext>> m_threads;
    Crell::Mutex m_mtxThreads{"Scheduler::mtxThreads"};
    std::uint32_t m_generation = 0;
    // Jobs in the pending set that are neither posted on the job semaphore nor kept by a worker,
    // left instead for the workers that are awake: at most one for each spinning (or watching)
    // worker, and one more while no worker sleeps. The worker that left them takes them first once
    // its step has ended, so that while steps are short one worker runs a chain of them without
    // handing each to another thread; a worker that stops spinning takes one, and one that would
    // sleep takes one instead; whatever is beyond the allowance is posted, which wakes a sleeping
    // worker as for any job. So a left job waits at most for two looks of an idle worker
    // (kWatchMicroSecs each) or for the step of the worker that left it while every other worker
    // is busy too.
    alignas(64) std::atomic<int> m_leftJobs{0};
    std::atomic<int> m_spinners{0};
    std::atomic<int> m_sleepers{0};
    // How often jobs were left, to tell a worker that keeps leaving them from a job left for good.
    std::atomic<std::uint64_t> m_leftCount{0};
    // Under the framework mutex: the live workers and those waiting on a Blocked stage.
    alignas(64) std::uint32_t m_workerCount = 0;
    std::uint32_t m_blockedWorkers = 0;
};
