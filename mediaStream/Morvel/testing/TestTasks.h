/*
 * Supplies a media type and small tasks from which tests build a running graph, plus a recorder
 * that waits for the graph's conclusion. The source numbers its medias, the pass stage forwards
 * them and the sink notes what it got, so order and loss show in the sink's steps. The tasks share
 * the group and pin names that the chain helper connects. Source and pass stage end their own
 * usage even when a push throws. Hooks are plain members read by worker threads, so set them
 * before the graph starts.
 */
#pragma once

#include "utilities/testing/WaitUntil.h"

#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MorvelTesting {

using Utilities::Testing::waitUntil;

// A media of a given type carrying a sequence number in its timestamp.
class NumberMedia : public Morvel::Media {
public:
    explicit NumberMedia(std::int64_t number, const std::string& type = "Number")
        : Morvel::Media(type, sizeof(NumberMedia), 0)
    {
        m_timestamp = number;
    }
};

// What the conclude callback reported, with a bounded wait for it.
class Conclusions {
public:
    static void callback(void* self, bool failed, const std::string& report, int code)
    {
        // self is the recorder given along with the callback; it has to outlive any graph that may
        // still conclude.
        static_cast<Conclusions*>(self)->record(failed, report, code);
    }
    void record(bool failed, const std::string& report, int code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Count and details change under one lock, so a woken waiter reads a matching set. A later
        // conclusion overwrites the details: after two, count() is 2 and report() gives the
        // second.
        ++m_count;
        m_failed = failed;
        m_report = report;
        m_code = code;
        m_changed.notify_all();
    }
    // True when at least n conclusions arrived within the time-out.
    bool waitFor(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate also covers a conclusion that came before the wait: with m_count already
        // 1, waitFor(1) returns true at once.
        return m_changed.wait_for(lock, timeout, [&] { return m_count >= n; });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    std::string report()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_report;
    }
    int code()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_code;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    bool m_failed = false;
    std::string m_report;
    int m_code = -1;
};

// Produces `limit` numbered medias on out/pin, one per production, then returns false (or keeps
// going without a limit when limit < 0). Asks for its next production itself.
class CountingSource : public Morvel::TaskSource {
public:
    CountingSource(const std::string& name, long limit, const std::string& type = "Number")
        : Morvel::TaskSource(name, "CountingSource"), m_limit(limit), m_type(type)
    {
        addOutputPin("out", "pin", type);
    }
    void commence() override
    {
        ++m_commenced;
        // Starts the chain of productions; each later one is asked for by the produce() before it.
        scheduleNextProduction();
    }
    void conclude() override { ++m_concluded; }
    bool produce(Morvel::Output& output) override
    {
        // Runs before the media exists, so a hook that throws leaves no usage to end.
        if (m_beforeProduce)
            m_beforeProduce(m_produced.load());
        NumberMedia* media = new NumberMedia(m_produced, m_pushType.empty() ? m_type : m_pushType);
        try {
            output.push("out", "pin", media);
        } catch (...) {
            Morvel::endMediaUsage(media);
            throw;
        }
        // The push took a usage of its own, so the one held here is given up; media must not be
        // touched afterwards.
        Morvel::endMediaUsage(media);
        const long produced = ++m_produced;
        // With m_limit 3 the productions push 0, 1 and 2; the third finds produced at 3 and stops
        // without asking for another.
        if (m_limit >= 0 && produced >= m_limit)
            return false;
        scheduleNextProduction();
        return true;
    }

    long m_limit;
    std::string m_type;
    // A type other than the pin's for the pushed medias (empty: the pin's).
    std::string m_pushType;
    std::function<void(long)> m_beforeProduce;
    std::atomic<long> m_produced{0};
    std::atomic<int> m_commenced{0};
    std::atomic<int> m_concluded{0};
};

// Hands every media on unchanged, optionally after a hook (a delay, a throw).
class PassTask : public Morvel::Task {
public:
    PassTask(const std::string& name, bool concurrent, const std::string& type = "Number")
        : Morvel::Task(name, "PassTask", concurrent)
    {
        addInputPin("in", "pin", type);
        addOutputPin("out", "pin", type);
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override
    {
        Morvel::Media* media = medias[0];
        try {
            // Inside the try block, so that a throwing hook ends the usage too.
            if (m_hook)
                m_hook(media->m_timestamp);
            output.push("out", "pin", media);
        } catch (...) {
            Morvel::endMediaUsage(media);
            throw;
        }
        Morvel::endMediaUsage(media);
        // Counts only steps whose push went through; atomic because a concurrent task may run
        // several steps at once.
        ++m_processed;
        return true;
    }

    std::function<void(std::int64_t)> m_hook;
    std::atomic<long> m_processed{0};
};

// Records the sequence numbers of what reaches it, in order of its process steps.
class RecordingSink : public Morvel::Task {
public:
    RecordingSink(const std::string& name, const std::vector<std::string>& pins = {"pin"},
                  const std::string& type = "Number")
        : Morvel::Task(name, "RecordingSink", false)
    {
        for (const std::string& pin : pins)
            addInputPin("in", pin, type);
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output&) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Holds one number per pin in pin creation order: medias numbered 4 and 7 on two pins
            // give the step {4, 7}.
            std::vector<std::int64_t> step;
            for (Morvel::Media* media : medias)
                step.push_back(media->m_timestamp);
            m_steps.push_back(step);
            // Entry i belongs to m_steps[i] and comes from the first pin's media alone.
            m_priorities.push_back(medias[0]->getPriority());
        }
        // Called without the lock, so steps() still answers while a hook blocks, and already
        // includes this step.
        if (m_hook)
            m_hook();
        for (Morvel::Media* media : medias)
            Morvel::endMediaUsage(media);
        return true;
    }
    std::vector<std::vector<std::int64_t>> steps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

    std::function<void()> m_hook;
    std::mutex m_mutex;
    std::vector<std::vector<std::int64_t>> m_steps;
    std::vector<std::int64_t> m_priorities;
};

// Connects each task's out/pin to the next one's in/pin.
inline void connectChain(const std::vector<Morvel::Task*>& tasks)
{
    // The input end is named pin first, then group, the reverse of the output end. Three tasks
    // give two connections; one or none gives none.
    for (std::size_t i = 1; i < tasks.size(); ++i)
        Morvel::connect(tasks[i - 1], "out", "pin", "pin", "in", tasks[i]);
}

} // namespace MorvelTesting
