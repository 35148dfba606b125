// Cost of the everyday property operations in a system the size of the receiver's, and of reading
// a large property file.
#include "Properties/ConfigFileParser.h"
#include "Properties/PropertiesSystem.h"

#include "utilities/Log/Logger.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int KEY_COUNT = 2000;
constexpr int FILE_LINES = 10000;

std::string keyName(int i)
{
    // For example, 85 gives "Group5.Sub1.Key85". The trailing number keeps names unique although
    // groups and subs repeat.
    return "Group" + std::to_string(i % 40) + ".Sub" + std::to_string(i % 7) + ".Key" + std::to_string(i);
}

std::shared_ptr<Utilities::PropertiesSystem> makeSystem()
{
    auto system = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (int i = 0; i < KEY_COUNT; ++i) {
        PropertyInfo info;
        info.name = keyName(i);
        info.value = std::to_string(i);
        system->registerProperty(info, Utilities::IProperty::DEFAULT);
    }
    return system;
}

void BM_GetPropertyValue(benchmark::State& state)
{
    const auto system = makeSystem();
    int i = 0;
    for (auto _ : state) {
        // Building the name is part of the measured time, here and in the set benchmark.
        benchmark::DoNotOptimize(system->getPropertyValue(keyName(i)));
        // 997 shares no factor with 2000, so the walk 0, 997, 1994, 991 and so on visits every key
        // before it repeats one.
        i = (i + 997) % KEY_COUNT;
    }
}
BENCHMARK(BM_GetPropertyValue);

void BM_SetPropertyValue(benchmark::State& state)
{
    const auto system = makeSystem();
    int i = 0;
    std::uint64_t n = 0;
    for (auto _ : state) {
        // The growing counter gives a key a different value on each visit, so no set writes what
        // is already there.
        system->setPropertyValue(keyName(i), std::to_string(++n), Utilities::IProperty::USER_INTERACTION);
        i = (i + 997) % KEY_COUNT;
    }
}
BENCHMARK(BM_SetPropertyValue);

void BM_ParsePropertiesFile(benchmark::State& state)
{
    g_logger.setLevel(Utilities::Log::ERROR);
    const auto system = makeSystem();
    char path[] = "/tmp/telvane-bench-XXXXXX";
    // mkstemp writes the final name into path, which is why that is a writable array. The
    // descriptor isn't needed, as the stream opens the file by name.
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    {
        // The block closes the stream, so all lines are flushed before the first parse.
        std::ofstream out(path);
        for (int i = 0; i < FILE_LINES; ++i) {
            out << "Telvane." << keyName(i % KEY_COUNT) << " = value " << i << "\n";
        }
    }
    for (auto _ : state) {
        auto parser =
            std::make_shared<ConfigFileParser>(std::make_shared<FileReader>(path), Utilities::IProperty::ADMIN_CONFIG);
        system->parseProperties(parser);
    }
    std::remove(path);
    state.SetItemsProcessed(state.iterations() * FILE_LINES);
}
BENCHMARK(BM_ParsePropertiesFile)->Unit(benchmark::kMillisecond);

} // namespace
