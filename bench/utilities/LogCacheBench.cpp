// Replaying the start-up log cache: 10,000 cached lines (a fifth of them DEBUG, dropped at INFO)
// rebuilt and written to a real log file. Peers in the same run: the same parse with Qt's
// QRegularExpression (PCRE2), and the floor of writing the already rebuilt lines through the
// logger with no parse at all. The ratios peer time / our time are printed after the table.
#include "utilities/Log/LogCacher.h"
#include "utilities/Log/Logger.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 10000;

std::vector<std::string> cachedLines()
{
    static const char* const words[] = {"INFO  - ", "DEBUG - ", "WARN  - ", "ERROR - ", "INFO  - "};
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        lines.push_back("12-15-26 10:00:00 4242(1234) " + std::string(words[i % 5]) +
                        "Receiver::PropertySources::parseProperties - start-up line " + std::to_string(i) +
                        " with a typical amount of text after it\n");
    }
    return lines;
}

struct LogFile {
    LogFile()
    {
        path = (std::filesystem::temp_directory_path() / ("telvane-cache-bench-" + std::to_string(getpid()) + ".log"))
                   .string();
        g_logger.setFile(path, Utilities::Log::APPEND, 1 << 20);
        g_logger.m_procFormat = 2;
        g_logger.setLevel(Utilities::Log::INFO);
    }
    ~LogFile()
    {
        g_logger.setFile(std::string(), Utilities::Log::APPEND, 1024);
        std::remove(path.c_str());
    }
    std::string path;
};

void ours(benchmark::State& state)
{
    const std::vector<std::string> lines = cachedLines();
    LogFile file;
    Utilities::LogCacher cache;
    g_logger.setLoggerCallback(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& line : lines) {
            cache.storeMessage(line);
        }
        state.ResumeTiming();
        cache.printCache();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void qtRegularExpression(benchmark::State& state)
{
    const std::vector<std::string> lines = cachedLines();
    LogFile file;
    const std::map<QString, int> levels{{"FATAL", 1}, {"ERROR", 2}, {"WARN", 3},
                                        {"INFO", 4},  {"TRACE", 4}, {"DEBUG", 5}};
    const QRegularExpression pattern(QStringLiteral("([A-Z]+)\\s+-\\s+(.*)"));
    for (auto _ : state) {
        const int configured = static_cast<int>(g_logger.level());
        for (const std::string& line : lines) {
            const QRegularExpressionMatch match = pattern.match(QString::fromStdString(line));
            const auto level = levels.find(match.captured(1));
            if ((level == levels.end() ? 0 : level->second) <= configured) {
                g_logger.logMessage((match.captured(1) + " - " + match.captured(2) + "\n").toStdString());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void loggerFloor(benchmark::State& state)
{
    std::vector<std::string> rebuilt;
    for (const std::string& line : cachedLines()) {
        if (line.find("DEBUG - ") == std::string::npos) {
            rebuilt.push_back(line.substr(line.find(" - ") - 5));
        }
    }
    LogFile file;
    for (auto _ : state) {
        for (const std::string& line : rebuilt) {
            g_logger.logMessage(line);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        const auto mine = m_seconds.find("printCache/10000");
        if (mine == m_seconds.end() || mine->second <= 0) {
            return;
        }
        std::printf("\npeer time / our time for 10,000 cached lines (1.00 = as fast):\n");
        for (const char* peer : {"QRegularExpression/10000", "loggerWithoutParse/10000"}) {
            const auto theirs = m_seconds.find(peer);
            if (theirs != m_seconds.end()) {
                std::printf("  %-26s %.2f\n", peer, theirs->second / mine->second);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("printCache/10000", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("QRegularExpression/10000", qtRegularExpression)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("loggerWithoutParse/10000", loggerFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
