#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A console reporter that remembers each benchmark's time (the median when repeated, since the
// machine may be shared) and prints peer time / our time for named pairs after the table.
class PeerRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[name] = run.GetAdjustedRealTime();
                m_fromMedian.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian.count(name)) {
                m_seconds[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Each pair is (our benchmark, the peer's benchmark), by full name.
    void print(const char* title, const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        std::printf("\n%s\n", title);
        for (const auto& pair : pairs) {
            const auto ours = m_seconds.find(pair.first), theirs = m_seconds.find(pair.second);
            if (ours == m_seconds.end() || theirs == m_seconds.end() || ours->second <= 0)
                continue;
            std::printf("  %-40s %.2f\n", pair.first.c_str(), theirs->second / ours->second);
        }
    }

    // The benchmark's time in seconds, or null when it did not run.
    const double* seconds(const std::string& name) const
    {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::set<std::string> m_fromMedian;
};
