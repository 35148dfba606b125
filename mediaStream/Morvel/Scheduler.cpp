#include "mediaStream/Morvel/Scheduler.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MediaState.h"
#include "mediaStream/Morvel/MemoryManager.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/MorvelState.h"
#include "mediaStream/Morvel/Propagation.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskSource.h"
#include "mediaStream/Morvel/TaskState.h"
#include "mediaStream/Morvel/ThreadContext.h"
#include "platform/TickClock/TickClock.h"
#include "utilities/ThreadChecker.h"

#include <algorithm>
#include <memory>

using Morvel::Media;
using Morvel::Task;
using Morvel::TaskState;

namespace {

constexpr int kWorkerPriority = 4;
// A few microseconds of polling before a worker sleeps: the hand-offs between steps come
// sooner than that when the pool is busy, and waking a sleeping thread costs far more.
constexpr unsigned kWaitSpins = 500;
// How long a worker that watches another one leaving jobs sleeps between two looks.
constexpr unsigned long kWatchMicroSecs = 50;

void workerBody(void* argument)
{
    ThreadContext* context = static_cast<ThreadContext*>(argument);
    ThreadContext::setCurrent(context);
    context->m_scheduler->execute(context);
    ThreadContext::setCurrent(nullptr);
    // Before the thread counts as finished: the process may end as soon as it does.
    theMemoryManager.drainThreadCache();
}

// Runs a task's step; whatever it throws becomes the failure text "[task]::<step>: <text><end>".
template <typename Step>
bool runStep(const std::string& task, const char* step, const char* end, std::string& failure, const Step& body)
{
    try {
        return body();
    } catch (const std::string& text) {
        failure = stringf("[%s]::%s: %s%s", task.c_str(), step, text.c_str(), end);
    } catch (const char* text) {
        failure = stringf("[%s]::%s: %s%s", task.c_str(), step, text ? text : "", end);
    } catch (...) {
        failure = stringf("[%s]::%s: Unknown exception.%s", task.c_str(), step, end);
    }
    return false;
}

} // namespace

Scheduler::Scheduler(Crell::Mutex& mutex) : m_mutex(mutex), m_semJobs("semJobs")
{
    Crell::Mutex::Guard guard(m_mtxThreads);
    createWorkers(1);
}

Scheduler::~Scheduler()
{
    Crell::Mutex::Guard guard(m_mtxThreads);
    terminateWorkers();
}

void Scheduler::createWorkers(std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i) {
        auto context = std::make_unique<ThreadContext>(this, i);
        const std::string name = stringf("MS_%03luS%03luT%03luof%03lu", static_cast<unsigned long>(m_number),
                                         static_cast<unsigned long>(m_generation), static_cast<unsigned long>(i),
                                         static_cast<unsigned long>(n));
        try {
            context->m_thread = std::make_unique<Crell::Thread>(name, workerBody, context.get());
        } catch (...) {
            throw stringf("Scheduler::setNumThreads: Not enough memory to create thread %lu of %lu.",
                          static_cast<unsigned long>(i), static_cast<unsigned long>(n));
        }
        try {
            context->m_thread->setPriority(static_cast<Crell::Thread::Priority>(kWorkerPriority));
        } catch (...) {
        }
        m_threads.push_back(std::move(context));
        Crell::Mutex::Guard guard(m_mutex);
        m_contexts.push_back(m_threads.back().get());
        ++m_workerCount;
    }
    ++m_generation;
}

void Scheduler::terminateWorkers()
{
    if (gMorvelVerbose)
        Crell::Thread::logf("Scheduler::terminate: Sending %lu terminate commands.\n",
                            static_cast<unsigned long>(m_threads.size()));
    {
        Crell::Mutex::Guard guard(m_mutex);
        for (std::size_t i = 0; i < m_threads.size(); ++i)
            addJob(Job::command(Job::EndWorker));
    }
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        m_threads[i]->m_thread->waitFinished();
        const std::string error = m_threads[i]->m_thread->getErrorMessage();
        if (!error.empty())
            Crell::Thread::logf("Scheduler::setNumThreads: Error waiting for thread %lu of %lu to finish: %s\n",
                                static_cast<unsigned long>(i), static_cast<unsigned long>(m_threads.size()),
                                error.c_str());
    }
    {
        Crell::Mutex::Guard guard(m_mutex);
        m_contexts.clear();
        m_workerCount = 0;
    }
    m_threads.clear();
}

void Scheduler::setNumThreads(std::uint32_t n)
{
    {
        Crell::Mutex::Guard guard(m_mtxThreads);
        if (m_threads.size() == n)
            return;
    }
    std::vector<Task*> stopped;
    if (gMorvelState) {
        {
            Crell::Mutex::Guard guard(m_mutex);
            for (MorvelGraph* graph : gMorvelState->m_graphs) {
                if (graph->m_state == MorvelGraph::Running && graph->firstTask())
                    stopped.push_back(graph->firstTask()->m_task);
            }
        }
        for (Task* task : stopped)
            Morvel::stop(task);
    }
    {
        Crell::Mutex::Guard guard(m_mtxThreads);
        terminateWorkers();
        createWorkers(n);
    }
    for (Task* task : stopped)
        Morvel::start(task);
}

std::uint32_t Scheduler::getNumThreads()
{
    Crell::Mutex::Guard guard(m_mtxThreads);
    return static_cast<std::uint32_t>(m_threads.size());
}

void Scheduler::setWorkerThreadPriorities(int priority)
{
    Crell::Mutex::Guard guard(m_mtxThreads);
    for (const auto& context : m_threads)
        context->m_thread->setPriority(static_cast<Crell::Thread::Priority>(priority));
}

void Scheduler::setInputPinQueueMax(std::uint32_t n)
{
    Crell::Mutex::Guard guard(m_mutex);
    m_queueMax = n;
}

std::uint32_t Scheduler::getInputPinQueueMax()
{
    Crell::Mutex::Guard guard(m_mutex);
    return m_queueMax;
}

void Scheduler::setThreadCoherentScheduling(bool flag)
{
    Crell::Mutex::Guard guard(m_mutex);
    m_coherent = flag;
}

std::int64_t Scheduler::getNextProductionPriority()
{
    TELVANE_ASSERT_HELD(m_mutex);
    // Asked under the framework mutex, which orders the askers: no locked instruction is needed.
    const std::int64_t next = m_nextPriority.load(std::memory_order_relaxed);
    m_nextPriority.store(next - 1, std::memory_order_relaxed);
    return next;
}

bool Scheduler::suggestProduction(TaskState* task)
{
    TELVANE_ASSERT_HELD(m_mutex);
    if (!task->m_isSource)
        throw std::string("Morvel::scheduleNextProduction: Task is not a source.");
    MorvelGraph* graph = task->m_graph;
    if (graph->m_state != MorvelGraph::Commencing && graph->m_state != MorvelGraph::Running)
        return false;
    if (!task->m_readyToProduce) {
        task->m_productionPending = true;
        return true;
    }
    task->m_readyToProduce = false;
    ++task->m_jobCount;
    ++graph->m_jobCount;
    const Job job = Job::produce(task, task->m_productionPriority);
    if (graph->m_state == MorvelGraph::Running)
        addJob(job);
    else
        graph->m_deferred.push_back(job);
    return true;
}

void Scheduler::addJob(const Job& job)
{
    TELVANE_ASSERT_HELD(m_mutex);
    ThreadContext* self = ThreadContext::current();
    if (self && self->m_scheduler == this && self->m_mayKeepJob) {
        if (!self->m_keptJob) {
            // Not queued at all: the worker takes it (or a queued job before it) next.
            self->m_kept = job;
            self->m_keptJob = true;
            return;
        }
        m_pending.push(job);
        ++self->m_deferredPosts;
        return;
    }
    m_pending.push(job);
    m_semJobs.post();
}

void Scheduler::releaseKeptJob()
{
    TELVANE_ASSERT_HELD(m_mutex);
    ThreadContext* self = ThreadContext::current();
    if (self && self->m_scheduler == this && (self->m_keptJob || self->m_deferredPosts || self->m_ownJobs)) {
        if (self->m_keptJob)
            m_pending.push(self->m_kept);
        m_semJobs.post(self->m_deferredPosts + self->m_ownJobs + (self->m_keptJob ? 1 : 0));
        self->m_keptJob = false;
        self->m_deferredPosts = 0;
        self->m_ownJobs = 0;
    }
}

void Scheduler::addJobSpecificThread(ThreadContext* context, const Job& job)
{
    TELVANE_ASSERT_HELD(m_mutex);
    context->m_reservedJob = job;
    context->m_coherentJob = true;
}

void Scheduler::endJob(ThreadContext* context, bool takeNext)
{
    TELVANE_ASSERT_HELD(m_mutex);
    // Read before the worker's next job, if any, replaces it below.
    const Job& ended = context->m_job;
    context->m_working = false;
    if (ended.m_kind == Job::Process)
        --ended.m_group->m_activeJobs;
    if (ended.m_kind != Job::Command) {
        TaskState* task = ended.m_kind == Job::Process ? ended.m_group->m_owner : ended.m_task;
        MorvelGraph* graph = task->m_graph;
        --task->m_jobCount;
        --graph->m_jobCount;
        if ((graph->m_state == MorvelGraph::Concluding || graph->m_state == MorvelGraph::ConcludingBadly) &&
            graph->m_jobCount == 0 && !graph->m_concludingNow)
            conclude(graph);
    }
    if (!takeNext || !takeOwnJob(context))
        releaseMutex(context);
}

bool Scheduler::takeOwnJob(ThreadContext* context)
{
    TELVANE_ASSERT_HELD(m_mutex);
    if (context->m_coherentJob) {
        context->m_coherentJob = false;
        context->m_job = context->m_reservedJob;
        context->m_working = true;
        return true;
    }
    if (context->m_keptJob) {
        context->m_keptJob = false;
        if (m_pending.empty() || !(m_pending.front() < context->m_kept)) {
            context->m_job = context->m_kept;
            context->m_working = true;
            return true;
        }
        // A queued job comes first: it is taken in the kept one's place, whose post (made for the
        // queued one) whoever takes it then finds the kept one for.
        context->m_job = m_pending.front();
        m_pending.pop();
        m_pending.push(context->m_kept);
        context->m_working = true;
        return true;
    } else if (context->m_ownJobs) {
        --context->m_ownJobs;
        if (m_pending.empty()) {
            context->m_ownJobs = 0;
            return false;
        }
    } else if (context->m_leftByMe && !context->m_deferredPosts) {
        --context->m_leftByMe;
        if (!claimLeftJob()) {
            context->m_leftByMe = 0;
            return false;
        }
        if (m_pending.empty()) {
            // Cannot be while the left job is counted; handed back rather than lost.
            m_leftJobs.fetch_add(1);
            return false;
        }
    } else {
        return false;
    }
    context->m_job = m_pending.front();
    context->m_working = true;
    m_pending.pop();
    return true;
}

void Scheduler::releaseMutex(ThreadContext* context)
{
    TELVANE_ASSERT_HELD(m_mutex);
    if (context->m_deferredPosts && m_workerCount == 1) {
        // Nobody to hand them to: the only worker takes them itself, one after the other.
        context->m_ownJobs += context->m_deferredPosts;
        context->m_deferredPosts = 0;
    }
    m_mutex.unlock();
    if (context->m_deferredPosts) {
        // Left to the workers that are spinning, if any (else posted, once the mutex is free: a
        // worker woken under it would wait for it at once).
        // Only a change is looked for: two workers that count at once may count one, which is
        // still a change, and a plain store spares the step a locked instruction.
        m_leftCount.store(m_leftCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_leftJobs.fetch_add(static_cast<int>(context->m_deferredPosts));
        context->m_leftByMe += context->m_deferredPosts;
        context->m_deferredPosts = 0;
        settleLeftJobs();
    }
}

bool Scheduler::claimLeftJob()
{
    int left = m_leftJobs.load();
    while (left > 0) {
        if (m_leftJobs.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

void Scheduler::settleLeftJobs()
{
    // The counts are each changed before the others are read (all sequentially consistent): of a
    // worker that stops spinning or goes to sleep and one that leaves a job at the same moment, at
    // least one sees the other's change and posts (or takes) the job.
    for (;;) {
        const int allowed = m_spinners.load() + (m_sleepers.load() == 0 ? 1 : 0);
        if (m_leftJobs.load() <= allowed)
            return;
        if (claimLeftJob())
            m_semJobs.post();
    }
}

void Scheduler::sleepForJob()
{
    m_sleepers.fetch_add(1);
    if (claimLeftJob()) {
        m_sleepers.fetch_sub(1);
        return;
    }
    settleLeftJobs();
    try {
        m_semJobs.wait();
    } catch (...) {
        m_sleepers.fetch_sub(1);
        throw;
    }
    m_sleepers.fetch_sub(1);
}

bool Scheduler::spinForJob()
{
    m_spinners.fetch_add(1);
    bool taken = m_semJobs.spinTake(kWaitSpins);
    // Then it watches, asleep between two looks, for as long as another worker keeps leaving jobs
    // (and taking them itself: it runs short steps), and still counts as spinning, so that the
    // jobs are left to it rather than posted. Taking them would split that worker's chain of
    // steps between two threads, and every step's data would then move between two cores, which
    // costs far more than such steps (a post to a sleeper, which then joins in, did so on nearly
    // every hand-off). A job left for good shows as no new one left within a look and is taken
    // then; a post wakes the watcher at once.
    while (!taken) {
        const std::uint64_t left = m_leftCount.load(std::memory_order_relaxed);
        taken = m_semJobs.waitFor(kWatchMicroSecs);
        if (m_leftCount.load(std::memory_order_relaxed) == left)
            break;
    }
    m_spinners.fetch_sub(1);
    if (!taken)
        taken = claimLeftJob();
    settleLeftJobs();
    return taken;
}

void Scheduler::conclude(MorvelGraph* graph)
{
    TELVANE_ASSERT_HELD(m_mutex);
    releaseKeptJob();
    // The conclude code may take any time: a step after it is timed from its own beginning.
    if (ThreadContext* self = ThreadContext::current())
        self->m_lastTickValid = false;
    graph->m_concludingNow = true;
    const bool failed = graph->m_state == MorvelGraph::ConcludingBadly;
    const std::string report = graph->m_report;
    const auto callback = graph->m_callback;
    const auto callback2 = graph->m_callback2;
    const auto callbackUser = graph->m_callbackUser;
    void* userData = graph->m_userData;
    std::vector<TaskState*> tasks(graph->m_tasks.begin(), graph->m_tasks.end());
    m_mutex.unlock();
    for (TaskState* task : tasks) {
        if (gMorvelVerbose)
            Crell::Thread::plogf("MorvelGraph::execute: Before [%s]::conclude().\n", task->m_task->getName().c_str());
        try {
            task->m_task->conclude();
        } catch (const std::string& text) {
            Crell::Thread::logf("[%s]::conclude: %s\n", task->m_task->getName().c_str(), text.c_str());
        } catch (const char* text) {
            Crell::Thread::logf("[%s]::conclude: %s\n", task->m_task->getName().c_str(), text ? text : "");
        } catch (...) {
            Crell::Thread::logf("[%s]::conclude: Unknown exception.\n", task->m_task->getName().c_str());
        }
        if (gMorvelVerbose)
            Crell::Thread::plogf("MorvelGraph::execute: After [%s]::conclude().\n", task->m_task->getName().c_str());
    }
    if (callback)
        callback(failed, report, failed ? 1 : 0);
    if (callback2)
        callback2(failed, report);
    if (callbackUser)
        callbackUser(userData, failed, report, failed ? 1 : 0);
    m_mutex.lock();
    graph->m_state = MorvelGraph::Stopped;
    graph->m_concludingNow = false;
    graph->m_semWait.post(static_cast<unsigned long>(graph->m_waiters));
    graph->m_waiters = 0;
    ++graph->m_conclusions;
}

void Scheduler::start(Task* task)
{
    std::vector<TaskState*> tasks;
    MorvelGraph* graph;
    {
        Crell::Mutex::Guard guard(m_mutex);
        graph = task->getTaskState()->m_graph;
        std::string finding;
        if (!graph->isFullyConnected(finding))
            throw stringf("Morvel::start: Graph is not fully connected; finish connecting pins first. %s",
                          finding.c_str());
        if (graph->m_state != MorvelGraph::Stopped)
            throw std::string("Morvel::start: Graph must be stopped before starting.");
        if (!graph->m_callback && !graph->m_callback2 && !graph->m_callbackUser)
            throw std::string("Morvel::start: conncludeCallback function is not provided.");
        unsigned long remaining = 0;
        while (graph->m_semWait.tryWait(0))
            ++remaining;
        if (remaining)
            throw stringf("Morvel::start: Internal error: There were %lu remaining wait signals.", remaining);
        if (graph->m_waiters)
            throw std::string("Morvel::start: The graph has previously waiting threads.");
        graph->m_state = MorvelGraph::Commencing;
        for (TaskState* member : graph->m_tasks)
            member->m_productionPriority = INT64_MAX;
        tasks.assign(graph->m_tasks.begin(), graph->m_tasks.end());
    }
    for (TaskState* member : tasks) {
        const std::string& name = member->m_task->getName();
        if (gMorvelVerbose)
            Crell::Thread::plogf("MorvelGraph::start: Before [%s]::commence().\n", name.c_str());
        std::string failure;
        try {
            member->m_task->commence();
        } catch (const std::string& text) {
            failure = stringf("Exception in [%s]::commence: %s", name.c_str(), text.c_str());
        } catch (const char* text) {
            failure = stringf("Exception in [%s]::commence: %s", name.c_str(), text ? text : "");
        } catch (...) {
            failure = stringf("Exception in [%s]::commence: Unknown.", name.c_str());
        }
        if (!failure.empty()) {
            if (gMorvelVerbose)
                Crell::Thread::logf("%s\n", failure.c_str());
            Crell::Mutex::Guard guard(m_mutex);
            // Productions asked for during commence are dropped with the start, and their sources
            // made ready again, so that the next start can produce.
            for (const Job& job : graph->m_deferred) {
                --job.m_task->m_jobCount;
                --graph->m_jobCount;
                job.m_task->m_readyToProduce = true;
                job.m_task->m_productionPending = false;
            }
            graph->m_deferred.clear();
            graph->m_state = MorvelGraph::Stopped;
            throw failure;
        }
        if (gMorvelVerbose)
            Crell::Thread::plogf("MorvelGraph::start: After [%s]::commence().\n", name.c_str());
    }
    Crell::Mutex::Guard guard(m_mutex);
    graph->m_state = MorvelGraph::Running;
    for (const Job& job : graph->m_deferred)
        addJob(job);
    graph->m_deferred.clear();
}

std::string Scheduler::jobs2string()
{
    Crell::Mutex::Guard guard(m_mutex);
    std::string text = "Internal scheduler state:\n";
    text += stringf("  pendingJobs: %lu\n", static_cast<unsigned long>(m_pending.size()));
    for (const Job& job : m_pending.ordered())
        text += stringf("    %s\n", job.toString().c_str());
    std::vector<const ThreadContext*> reserving;
    for (const ThreadContext* context : m_contexts) {
        if (context->m_coherentJob)
            reserving.push_back(context);
    }
    if (!reserving.empty()) {
        text += stringf("  threadJobs: %lu\n", static_cast<unsigned long>(reserving.size()));
        for (const ThreadContext* context : reserving)
            text += stringf("    %s\n", context->m_reservedJob.toString().c_str());
    }
    std::vector<Job> kept;
    for (const ThreadContext* context : m_contexts) {
        if (context->m_keptJob)
            kept.push_back(context->m_kept);
    }
    if (!kept.empty()) {
        std::stable_sort(kept.begin(), kept.end());
        text += stringf("  keptJobs: %lu\n", static_cast<unsigned long>(kept.size()));
        for (const Job& job : kept)
            text += stringf("    %s\n", job.toString().c_str());
    }
    std::vector<Job> working;
    for (const ThreadContext* context : m_contexts) {
        if (context->m_working)
            working.push_back(context->m_job);
    }
    std::stable_sort(working.begin(), working.end());
    text += stringf("  workingJobs: %lu\n", static_cast<unsigned long>(working.size()));
    for (const Job& job : working)
        text += stringf("    %s\n", job.toString().c_str());
    return text;
}

std::string Scheduler::threads2string()
{
    Crell::Mutex::Guard threadsGuard(m_mtxThreads);
    Crell::Mutex::Guard guard(m_mutex);
    std::string text = "Morvel Threads:\n";
    for (const auto& context : m_threads) {
        const int index = static_cast<int>(context->m_index);
        if (context->m_task == nullptr) {
            text += stringf(" %i: Not scheduled\n", index);
        } else if (context->m_group == nullptr) {
            text += stringf(" %i: producing for %s\n", index, context->m_task->m_task->getName().c_str());
        } else {
            const InGroup* group = context->m_group;
            const std::int64_t k = context->m_stage - static_cast<std::int64_t>(group->m_removed);
            if (k >= 0 && k < static_cast<std::int64_t>(group->m_stages.size()))
                text += stringf(" %i: in %s, status: %s\n", index, context->m_task->m_task->getName().c_str(),
                                StageStatus::mode2string(group->m_stages[static_cast<std::size_t>(k)].mode));
            else
                text += stringf(" %i: completed %s:\n", index, context->m_task->m_task->getName().c_str());
        }
    }
    return text;
}

void Scheduler::waitOnStage(ThreadContext* context, StageStatus& stage)
{
    TELVANE_ASSERT_HELD(m_mutex);
    releaseKeptJob();
    stage.mode = StageStatus::Blocked;
    stage.waiter = context;
    ++m_blockedWorkers;
    context->m_lastTickValid = false;
    m_mutex.unlock();
    // Counted as asleep while it waits, so that the jobs left to awake workers are not left to it.
    m_sleepers.fetch_add(1);
    settleLeftJobs();
    context->m_sem.spinThenWait(kWaitSpins);
    m_sleepers.fetch_sub(1);
    m_mutex.lock();
    --m_blockedWorkers;
}

std::uint64_t Scheduler::stepBegin(ThreadContext* context)
{
    return context->m_lastTickValid ? context->m_lastTick : Platform::tickNow();
}

void Scheduler::takeJob(ThreadContext* context)
{
    // It may wait: the next step's time starts at its own beginning.
    context->m_lastTickValid = false;
    if (context->m_coherentJob) {
        m_mutex.lock();
        context->m_coherentJob = false;
        context->m_job = context->m_reservedJob;
        context->m_working = true;
        return;
    }
    if (context->m_keptJob || context->m_ownJobs) {
        m_mutex.lock();
        if (takeOwnJob(context))
            return;
        m_mutex.unlock();
    }
    for (bool posted = false;; posted = false) {
        try {
            // The jobs this worker left are its own to take first; those another worker left are
            // only taken once spinning found nothing.
            if (!posted && context->m_leftByMe) {
                --context->m_leftByMe;
                posted = claimLeftJob();
                if (!posted)
                    context->m_leftByMe = 0;
            }
            if (!posted)
                posted = spinForJob();
            if (!posted)
                sleepForJob();
        } catch (const std::string&) {
            Crell::Thread::logf("Internal Error: Scheduler::startJob: Could not wait on semaphore.\n");
            continue;
        }
        m_mutex.lock();
        if (!m_pending.empty()) {
            context->m_job = m_pending.front();
            context->m_working = true;
            m_pending.pop();
            return;
        }
        Crell::Thread::logf("Morvel: Internal scheduler error. (1)\n%s", jobs2string().c_str());
        m_mutex.unlock();
    }
}

void Scheduler::execute(ThreadContext* context)
{
    for (;;) {
        // A step that ended may have handed the worker its next job already, framework mutex held.
        if (!context->m_working)
            takeJob(context);
        switch (context->m_job.m_kind) {
        case Job::Produce:
            executeProduction(context);
            break;
        case Job::Process:
            executeProcess(context);
            break;
        case Job::Command:
            // A job it kept goes back to the queue for the workers that stay.
            releaseKeptJob();
            endJob(context, false);
            return;
        default:
            Crell::Thread::logf("Morvel::run: Internal error. (1)\n");
            endJob(context, false);
            break;
        }
    }
}

void Scheduler::failJob(const Job& job, const std::string& text)
{
    TaskState* task = job.m_kind == Job::Process ? job.m_group->m_owner : job.m_task;
    MorvelGraph* graph = task->m_graph;
    graph->m_state = MorvelGraph::ConcludingBadly;
    graph->m_report += text;
    // Every stage is passed over from now on, whether its turn came or not: the parked jobs go
    // back to the queue, or a stage that can no longer fill up would hold them, and the graph, for
    // good.
    for (TaskState* member : graph->m_tasks) {
        for (auto& entry : member->m_inGroups) {
            while (entry.second->m_parkedJobs) {
                --entry.second->m_parkedJobs;
                ++entry.second->m_activeJobs;
                addJob(Job::process(entry.second, 0));
            }
        }
    }
}

void Scheduler::executeProduction(ThreadContext* context)
{
    const Job& job = context->m_job;
    TaskState* task = job.m_task;
    MorvelGraph* graph = task->m_graph;
    if (graph->m_state == MorvelGraph::ConcludingBadly) {
        // The source stays usable for the graph's next start.
        task->m_readyToProduce = true;
        task->m_productionPending = false;
        endJob(context);
        return;
    }
    const std::int64_t next = getNextProductionPriority();
    task->m_productionPriority = next + task->m_priorityOffset;
    task->m_productionPending = false;
    context->m_priority = job.m_priority;
    context->m_task = task;
    context->m_group = nullptr;
    releaseMutex(context);

    std::string failure;
    const std::uint64_t begin = stepBegin(context);
    const bool result = runStep(task->m_task->getName(), "produce", "", failure,
                                [&] { return static_cast<Morvel::TaskSource*>(task->m_task)->produce(*context); });
    const std::uint64_t end = Platform::tickNow();
    context->m_lastTick = end;
    context->m_lastTickValid = true;

    m_mutex.lock();
    context->m_mayKeepJob = true;
    if (context->m_productionAsked) {
        context->m_productionAsked = false;
        suggestProduction(task);
    }
    if (failure.empty()) {
        task->m_statsBatch.addDuration(begin, end);
        if (!result && graph->m_state == MorvelGraph::Running)
            graph->m_state = MorvelGraph::Concluding;
        try {
            doActualPushes(context);
        } catch (const std::string& text) {
            failJob(job, text);
        }
        if (graph->m_state == MorvelGraph::Running && task->m_productionPending) {
            task->m_productionPending = false;
            ++task->m_jobCount;
            ++graph->m_jobCount;
            context->keepOrAddJob(Job::produce(task, task->m_productionPriority));
        } else {
            task->m_readyToProduce = true;
        }
    } else {
        failJob(job, failure);
        task->m_readyToProduce = true;
        task->m_productionPending = false;
    }
    context->m_task = nullptr;
    context->m_mayKeepJob = false;
    // Before the job ends: ending it may conclude the graph, and whoever the conclusion wakes
    // must find no media still held by this step's pushes.
    if (!context->m_pushes.empty())
        doActualEndMediaUsages(context);
    endJob(context);
}

ThreadContext* Scheduler::takeNextWaiter(InGroup* group, std::int64_t stage)
{
    const std::int64_t next = stage + 1 - static_cast<std::int64_t>(group->m_removed);
    if (next < 0 || next >= static_cast<std::int64_t>(group->m_stages.size()))
        return nullptr;
    StageStatus& status = group->m_stages[static_cast<std::size_t>(next)];
    if (status.mode != StageStatus::Blocked)
        return nullptr;
    ThreadContext* waiter = status.waiter;
    status.waiter = nullptr;
    return waiter;
}

void Scheduler::resumeParked(InGroup* group)
{
    if (group->m_parkedJobs == 0)
        return;
    const bool badly = group->m_owner->m_graph->m_state == MorvelGraph::ConcludingBadly;
    if (!badly && (group->m_stages.empty() || group->m_stages[0].mode != StageStatus::Scheduled))
        return;
    --group->m_parkedJobs;
    ++group->m_activeJobs;
    addJob(Job::process(group, badly || group->m_stages.empty() ? 0 : group->m_stages[0].priority));
}

void Scheduler::skipStage(InGroup* group, std::size_t index)
{
    // The stage is consumed without a step: its medias are released and its place is kept, so
    // that the stages after it, and a later start of the graph, stay in order.
    for (InPin* pin : group->m_order) {
        if (index < pin->m_slots.size() && pin->m_slots[index]) {
            Morvel::endMediaUsage(pin->m_slots[index]);
            pin->m_slots[index] = nullptr;
        }
    }
    markStage(group, index, StageStatus::Completed);
}

namespace {

} // namespace

void Scheduler::executeProcess(ThreadContext* context)
{
    const Job& job = context->m_job;
    InGroup* group = job.m_group;
    TaskState* task = group->m_owner;
    MorvelGraph* graph = task->m_graph;
    const bool firstScheduled = !group->m_stages.empty() && group->m_stages[0].mode == StageStatus::Scheduled;
    if (!task->m_concurrent && graph->m_state != MorvelGraph::ConcludingBadly && !firstScheduled) {
        // Not its turn yet: only the first stage of a non-concurrent task may be processed. Rather
        // than hold this worker until it may, the job is parked, still counted, and the step that
        // readies the first stage queues it again. The worker goes on with other work.
        ++group->m_parkedJobs;
        --group->m_activeJobs;
        context->m_working = false;
        if (!takeOwnJob(context))
            releaseMutex(context);
        return;
    }
    // Mostly the first stage is the one, seen just above.
    std::size_t k = 0;
    if (!firstScheduled) {
        while (k < group->m_stages.size() && group->m_stages[k].mode != StageStatus::Scheduled)
            ++k;
    }
    if (k == group->m_stages.size()) {
        failJob(job, "Scheduler::executeProcess: Internal error: Did not find a scheduled stage.");
        endJob(context);
        return;
    }
    const std::int64_t stage = static_cast<std::int64_t>(group->m_removed + k);
    if (graph->m_state == MorvelGraph::ConcludingBadly) {
        skipStage(group, k);
        ThreadContext* waiter = takeNextWaiter(group, stage);
        removeCompletedStages(group);
        resumeParked(group);
        if (waiter)
            waiter->m_sem.post();
        endJob(context);
        return;
    }
    group->m_stages[k].mode = StageStatus::Processing;
    context->m_inputs.clear();
    std::int64_t priority = 0;
    std::int64_t origin = 0;
    for (InPin* pin : group->m_order) {
        Media* media = pin->m_slots[k];
        pin->m_slots[k] = nullptr;
        const std::int64_t mediaPriority = Morvel::MediaFriend::priority(media);
        if (context->m_inputs.empty() || mediaPriority > priority) {
            priority = mediaPriority;
            origin = Morvel::MediaFriend::originTime(media);
        }
        context->m_inputs.push_back(media);
    }
    context->m_task = task;
    context->m_group = group;
    context->m_stage = stage;
    context->m_priority = priority;
    context->m_originTime = origin;
    releaseMutex(context);

    std::string failure;
    const std::uint64_t begin = stepBegin(context);
    const bool result = runStep(task->m_task->getName(), "process", "\n", failure,
                                [&] { return task->m_task->process(group->m_name, context->m_inputs, *context); });
    const std::uint64_t end = Platform::tickNow();
    context->m_lastTick = end;
    context->m_lastTickValid = true;

    m_mutex.lock();
    context->m_mayKeepJob = true;
    if (failure.empty()) {
        task->m_statsBatch.addDuration(begin, end);
        group->m_statsBatch.addSinceOrigin(origin, end);
        try {
            doActualPushes(context);
        } catch (const std::string& text) {
            failJob(job, text);
        }
        if (!result && graph->m_state == MorvelGraph::Running)
            graph->m_state = MorvelGraph::Concluding;
    } else {
        failJob(job, failure);
    }
    // A failed step's stage is done as well: left Processing it would hold every later stage of a
    // non-concurrent task back for good, also after a restart.
    k = static_cast<std::size_t>(stage - static_cast<std::int64_t>(group->m_removed));
    if (k < group->m_stages.size() && group->m_stages[k].mode != StageStatus::Completed) {
        markStage(group, k, StageStatus::Completed);
        removeCompletedStages(group);
    }
    if (group->m_parkedJobs)
        resumeParked(group);
    // A stage has a waiter only while its worker counts as blocked.
    ThreadContext* waiter = m_blockedWorkers ? takeNextWaiter(group, stage) : nullptr;
    context->m_task = nullptr;
    context->m_group = nullptr;
    context->m_mayKeepJob = false;
    // Before the job ends, as after a production step.
    if (!context->m_pushes.empty())
        doActualEndMediaUsages(context);
    // Woken before the job ends: its worker may go on with its next job without letting go of the
    // framework mutex, which the woken one then waits for only that long.
    if (waiter)
        waiter->m_sem.post();
    endJob(context);
}
