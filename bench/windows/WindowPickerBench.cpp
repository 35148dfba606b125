// Time to the last thumbnail of a window picker with 9 sessions, through the real thumbnails
// (their builder threads and the hand-over to the UI thread), against the toolkit's own smooth
// QImage::scaled of the same pictures to the same size, in one thread and in nine. At exit the
// ratio of the best peer's time to ours is printed per picture size.
#include "receiver/windows/picker/ThumbBuilderThread.h"
#include "receiver/windows/picker/WindowThumbWidget.h"

#include "utilities/Bitmap/DataBitmap.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Sessions = 9;
const QSize ThumbSize(180, 101);

std::vector<std::shared_ptr<Utilities::DataBitmap>> pictures(int width, int height)
{
    std::vector<std::shared_ptr<Utilities::DataBitmap>> result;
    for (int s = 0; s < Sessions; ++s) {
        auto bitmap = std::make_shared<Utilities::DataBitmap>(width, height);
        auto* bits = reinterpret_cast<std::uint32_t*>(bitmap->getBitmapBits()->getBits());
        // A desktop-like picture: bands and a gradient, different per session.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bits[static_cast<std::size_t>(y) * width + x] =
                    qRgb((x + s * 40) & 0xff, (y / 8 * 16) & 0xff, ((x ^ y) + s) & 0xff);
            }
        }
        result.push_back(std::move(bitmap));
    }
    return result;
}

// Seconds per iteration by "name/width" for the ratio table.
std::map<std::string, double>& timings()
{
    static std::map<std::string, double> table;
    return table;
}

void note(benchmark::State& state, const std::string& name, double seconds)
{
    timings()[name + "/" + std::to_string(state.range(0))] = seconds / static_cast<double>(state.iterations());
}

void pickerThumbnails(benchmark::State& state)
{
    const auto bitmaps = pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Receiver::WindowThumbWidget::setThumbSize(ThumbSize.width(), ThumbSize.height());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int ready = 0;
        std::vector<std::unique_ptr<Receiver::WindowThumbWidget>> thumbs;
        for (int s = 0; s < Sessions; ++s) {
            thumbs.push_back(std::make_unique<Receiver::WindowThumbWidget>(s, bitmaps[s], QString(), nullptr));
            QObject::connect(thumbs.back().get(), &Receiver::WindowThumbWidget::signalThumbReady,
                             [&ready] { ++ready; });
        }
        while (ready < Sessions) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        thumbs.clear();
    }
    note(state, "picker", total);
}

QImage qtScaled(const Utilities::DataBitmap& bitmap)
{
    auto& picture = const_cast<Utilities::DataBitmap&>(bitmap);
    const QImage source(picture.getBitmapBits()->getBits(), picture.getWidth(), picture.getHeight(),
                        picture.getWidth() * 4, QImage::Format_RGB32);
    return source.scaled(ThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void qtScaledOneThread(benchmark::State& state)
{
    const auto bitmaps = pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& bitmap : bitmaps) {
            benchmark::DoNotOptimize(qtScaled(*bitmap));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "qt-1-thread", total);
}

void qtScaledNineThreads(benchmark::State& state)
{
    const auto bitmaps = pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<QImage> results(Sessions);
        std::vector<std::thread> threads;
        for (int s = 0; s < Sessions; ++s) {
            threads.emplace_back([&results, &bitmaps, s] { results[s] = qtScaled(*bitmaps[s]); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        benchmark::DoNotOptimize(results);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "qt-9-threads", total);
}

// The builder's picture alone (no widgets, no threads), for where the time goes.
void builderImagesOneThread(benchmark::State& state)
{
    const auto bitmaps = pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& bitmap : bitmaps) {
            benchmark::DoNotOptimize(Receiver::ThumbBuilderThread::buildImage(bitmap.get(), ThumbSize));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "builder-1-thread", total);
}

BENCHMARK(pickerThumbnails)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(builderImagesOneThread)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qtScaledOneThread)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qtScaledNineThreads)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

void printRatios()
{
    std::printf("\n%-10s %12s %16s %14s %16s %22s %24s\n", "width", "picker ms", "builder 1 thr ms", "qt 1 thread ms",
                "qt 9 threads ms", "ratio best peer/picker", "ratio qt 1 thr/builder");
    for (const char* width : {"1920", "3840"}) {
        const auto get = [width](const char* name) {
            const auto it = timings().find(std::string(name) + "/" + width);
            return it != timings().end() ? it->second : 0.0;
        };
        const double ours = get("picker");
        const double one = get("qt-1-thread");
        const double nine = get("qt-9-threads");
        if (ours <= 0 || one <= 0 || nine <= 0) {
            continue;
        }
        const double best = std::min(one, nine);
        const double builder = get("builder-1-thread");
        std::printf("%-10s %12.2f %16.2f %14.2f %16.2f %22.2f %24.2f\n", width, ours * 1e3, builder * 1e3, one * 1e3,
                    nine * 1e3, best / ours, builder > 0 ? one / builder : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    return 0;
}
