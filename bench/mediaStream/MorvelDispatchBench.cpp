// Job dispatch and propagation of the media-graph framework per item, next to a plain
// condition-variable thread pool doing the same hand-offs, in the same run.
//
// Each item is one production job of a source (a new media pushed on its output), one process job
// of a pass-through task (the media pushed on) and one process job of a sink (the media ended),
// on two workers, on four and twenty with no queue (the receive path's setting: twenty workers a
// session, a queue limit of 0), and on one, where no hand-off crosses threads: the cost of the
// bookkeeping alone. The pool runs the same three jobs per item on as many threads around one mutex,
// condition variable and job queue, with the framework's guarantees (each stage one step at a
// time, in input order; the same queue limit), the payload allocated and freed as plain code does. Both are
// timed per item over batches of 1000; the framework's heap allocations per item are counted
// after a warm-up longer than its 2 s statistics windows (steady state). The ratio printed at the
// end is the pool's time per item over the framework's (above 1: the framework is faster).
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"

#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskSource.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr long kBatch = 1000;
constexpr auto kWarmUp = std::chrono::milliseconds(2200);

// Counts finished items and wakes the benchmark thread at the end of a batch.
class Batch {
public:
    void expect(long items)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_target += items;
    }
    void finishOne()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_done == m_target)
            m_finished.notify_one();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done >= m_target; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    long m_target = 0;
    long m_done = 0;
};

class Item : public Morvel::Media {
public:
    Item() : Morvel::Media("Item", sizeof(Item), 0) {}
};

class Source : public Morvel::TaskSource {
public:
    explicit Source(const std::string& name) : Morvel::TaskSource(name, "Source")
    {
        addOutputPin("out", "pin", "Item");
    }
    void commence() override {}
    void conclude() override {}
    bool produce(Morvel::Output& output) override
    {
        Item* item = new Item;
        output.push("out", "pin", item);
        Morvel::endMediaUsage(item);
        if (m_budget.fetch_sub(1) > 1)
            scheduleNextProduction();
        return true;
    }
    void run(long items)
    {
        m_budget = items;
        scheduleNextProduction();
    }

private:
    std::atomic<long> m_budget{0};
};

class Pass : public Morvel::Task {
public:
    explicit Pass(const std::string& name) : Morvel::Task(name, "Pass", false)
    {
        addInputPin("in", "pin", "Item");
        addOutputPin("out", "pin", "Item");
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override
    {
        output.push("out", "pin", medias[0]);
        Morvel::endMediaUsage(medias[0]);
        return true;
    }
};

class Sink : public Morvel::Task {
public:
    Sink(const std::string& name, Batch& batch) : Morvel::Task(name, "Sink", false), m_batch(batch)
    {
        addInputPin("in", "pin", "Item");
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output&) override
    {
        Morvel::endMediaUsage(medias[0]);
        m_batch.finishOne();
        return true;
    }

private:
    Batch& m_batch;
};

void concluded(bool, const std::string&, int) {}

// One running graph per queue limit for the whole program, warmed up once (the benchmark library
// calls a benchmark several times while it settles the iteration count).
class Pipeline {
public:
    Pipeline(std::uint32_t queueMax, bool coherent, unsigned workers)
    {
        Morvel::begin();
        Morvel::setNumThreads(workers);
        Morvel::setInputPinQueueMax(queueMax);
        Morvel::setThreadCoherentScheduling(coherent);
        const std::string suffix = std::to_string(queueMax);
        m_source = new Source("bench.source" + suffix);
        Pass* pass = new Pass("bench.pass" + suffix);
        Sink* sink = new Sink("bench.sink" + suffix, m_batch);
        Morvel::connect(m_source, "out", "pin", "pin", "in", pass);
        Morvel::connect(pass, "out", "pin", "pin", "in", sink);
        Morvel::start(m_source, concluded, "");
        const auto warmUpEnd = std::chrono::steady_clock::now() + kWarmUp;
        while (std::chrono::steady_clock::now() < warmUpEnd)
            runBatch();
    }
    ~Pipeline()
    {
        Morvel::destroy(m_source);
        Morvel::end();
    }
    void runBatch()
    {
        m_batch.expect(kBatch);
        m_source->run(kBatch);
        m_batch.wait();
    }

private:
    Batch m_batch;
    Source* m_source;
};

std::map<std::uint64_t, std::unique_ptr<Pipeline>> g_pipelines;

void BM_MorvelPerItem(benchmark::State& state)
{
    const std::uint32_t queueMax = static_cast<std::uint32_t>(state.range(0));
    const bool coherent = state.range(1) != 0;
    const unsigned workers = static_cast<unsigned>(state.range(2));
    const std::uint64_t key = (static_cast<std::uint64_t>(queueMax) << 8) | (coherent ? 0x80 : 0) | workers;
    if (!g_pipelines.count(key)) {
        // Only one graph runs at a time: the queue limit and the scheduling are the scheduler's.
        g_pipelines.clear();
        g_pipelines[key].reset(new Pipeline(queueMax, coherent, workers));
    }
    Pipeline* pipeline = g_pipelines[key].get();
    Bench::HeapAllocationCounter allocations;
    long items = 0;
    for (auto _ : state) {
        pipeline->runBatch();
        items += kBatch;
    }
    state.SetItemsProcessed(items);
    if (Bench::HeapAllocationCounter::available())
        state.counters["allocsPerItem"] = static_cast<double>(allocations.allocations()) / static_cast<double>(items);
}
BENCHMARK(BM_MorvelPerItem)
    ->ArgNames({"queueMax", "coherent", "workers"})
    ->Args({0xFFFFFFFF, 0, 2})
    ->Args({0, 0, 2})
    ->Args({0xFFFFFFFF, 1, 2})
    ->Args({0xFFFFFFFF, 0, 1})
    ->Args({0, 0, 4})
    ->Args({0, 0, 20})
    ->UseRealTime()
    ->MinTime(1.0);

// The peer: one job queue under a mutex and a condition variable, as many threads, and the hand-offs
// and guarantees the framework gives the graph above. Each stage (the source, the pass-through,
// the sink) runs one step at a time and takes its inputs in the order they were pushed, as a
// non-concurrent task does; every step is a job of its own through the shared queue (three
// hand-offs an item), whichever thread then takes it. A stage with inputs waiting has exactly one
// job queued or running, which takes the oldest input when it runs. Under a queue limit a step
// waits before handing its output on while the next stage has more than the limit of inputs queued
// or in its step, as long as another thread stays free, as the framework holds a pusher back.
class PlainPool {
public:
    PlainPool(Batch& batch, std::uint32_t queueMax, unsigned workers)
        : m_batch(batch), m_queueMax(queueMax), m_workers(workers)
    {
        for (unsigned i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~PlainPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void run(long items)
    {
        m_budget = items;
        bool queued;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queued = askProduction();
        }
        if (queued)
            m_ready.notify_one();
    }

private:
    enum { kSource = 0, kPass = 1, kSink = 2, kStages = 3 };
    struct Stage {
        std::deque<long*> inputs;
        // A job of the stage is queued or running.
        bool busy = false;
        // Its step is running.
        bool running = false;
        unsigned waiters = 0;
        std::condition_variable stepEnded;
        // The source only: a production was asked for while one was running.
        bool asked = false;
    };

    // Mutex held. True when a job was queued (the caller notifies once the mutex is released).
    bool askProduction()
    {
        Stage& source = m_stages[kSource];
        if (source.busy) {
            source.asked = true;
            return false;
        }
        source.busy = true;
        m_jobs.push_back(kSource);
        return true;
    }
    // Mutex held.
    bool deliver(int stage, long* payload)
    {
        Stage& target = m_stages[stage];
        target.inputs.push_back(payload);
        if (target.busy)
            return false;
        target.busy = true;
        m_jobs.push_back(stage);
        return true;
    }
    // Mutex held: the stage's step is over; its next job, if it has inputs left.
    bool finish(int stage)
    {
        Stage& own = m_stages[stage];
        own.running = false;
        if (own.waiters)
            own.stepEnded.notify_one();
        const bool more = stage == kSource ? own.asked : !own.inputs.empty();
        own.asked = false;
        if (!more) {
            own.busy = false;
            return false;
        }
        m_jobs.push_back(stage);
        return true;
    }
    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            const int stage = m_jobs.front();
            m_jobs.pop_front();
            long* input = nullptr;
            if (stage != kSource) {
                input = m_stages[stage].inputs.front();
                m_stages[stage].inputs.pop_front();
            }
            m_stages[stage].running = true;
            lock.unlock();
            // The step, with no lock held.
            long* output = nullptr;
            bool again = false;
            switch (stage) {
            case kSource:
                output = new long(m_produced++);
                again = m_budget.fetch_sub(1) > 1;
                break;
            case kPass:
                output = input;
                break;
            default:
                delete input;
                m_batch.finishOne();
                break;
            }
            lock.lock();
            if (output) {
                Stage& next = m_stages[stage + 1];
                while (next.inputs.size() + (next.running ? 1 : 0) > m_queueMax && m_blocked + 1 < m_workers) {
                    ++m_blocked;
                    ++next.waiters;
                    next.stepEnded.wait(lock);
                    --next.waiters;
                    --m_blocked;
                }
            }
            unsigned queued = 0;
            if (again)
                queued += askProduction();
            if (output)
                queued += deliver(stage + 1, output);
            queued += finish(stage);
            if (queued) {
                lock.unlock();
                for (unsigned i = 0; i < queued; ++i)
                    m_ready.notify_one();
                lock.lock();
            }
        }
    }

    Batch& m_batch;
    const std::size_t m_queueMax;
    const unsigned m_workers;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    unsigned m_blocked = 0;
    std::deque<int> m_jobs;
    Stage m_stages[kStages];
    bool m_stopping = false;
    std::atomic<long> m_budget{0};
    long m_produced = 0;
    std::vector<std::thread> m_threads;
};

void BM_PlainPoolPerItem(benchmark::State& state)
{
    Batch batch;
    PlainPool pool(batch, static_cast<std::uint32_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    for (int i = 0; i < 50; ++i) {
        batch.expect(kBatch);
        pool.run(kBatch);
        batch.wait();
    }
    Bench::HeapAllocationCounter allocations;
    long items = 0;
    for (auto _ : state) {
        batch.expect(kBatch);
        pool.run(kBatch);
        batch.wait();
        items += kBatch;
    }
    state.SetItemsProcessed(items);
    if (Bench::HeapAllocationCounter::available())
        state.counters["allocsPerItem"] = static_cast<double>(allocations.allocations()) / static_cast<double>(items);
}
BENCHMARK(BM_PlainPoolPerItem)
    ->ArgNames({"queueMax", "workers"})
    ->Args({0xFFFFFFFF, 2})
    ->Args({0, 2})
    ->Args({0xFFFFFFFF, 1})
    ->Args({0, 4})
    ->Args({0, 20})
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pipelines.clear();
    reporter.print("Plain pool time per item / framework time per item (above 1: the framework is faster)",
                   {{"BM_MorvelPerItem/queueMax:4294967295/coherent:0/workers:2/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:4294967295/workers:2/min_time:1.000/real_time"},
                    {"BM_MorvelPerItem/queueMax:0/coherent:0/workers:2/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:0/workers:2/min_time:1.000/real_time"},
                    {"BM_MorvelPerItem/queueMax:4294967295/coherent:1/workers:2/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:4294967295/workers:2/min_time:1.000/real_time"},
                    {"BM_MorvelPerItem/queueMax:0/coherent:0/workers:4/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:0/workers:4/min_time:1.000/real_time"},
                    {"BM_MorvelPerItem/queueMax:0/coherent:0/workers:20/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:0/workers:20/min_time:1.000/real_time"},
                    {"BM_MorvelPerItem/queueMax:4294967295/coherent:0/workers:1/min_time:1.000/real_time",
                     "BM_PlainPoolPerItem/queueMax:4294967295/workers:1/min_time:1.000/real_time"}});
    benchmark::Shutdown();
    return 0;
}
