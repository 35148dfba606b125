/*
 * Compares Statistics::OneD with textbook formulas over random data, then pins its edge cases with
 * small samples worked out by hand. Reference recomputes the statistics from a plain list, which
 * the test fills with as many of the last values as WindowCase says. The window setting selects
 * the mode: 0 keeps running sums without a median, 1 keeps all values and a larger count keeps
 * that many, while a second argument of true turns it into a duration. Reading a statistic without
 * data is expected to throw a C string.
 */
#include "mediaStream/Crell/OneD.h"
#include "mediaStream/Crell/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Statistics::OneD;

// The textbook statistics of a list of values.
struct Reference {
    explicit Reference(std::vector<double> v) : values(std::move(v)) {}
    double mean() const
    {
        double s = 0;
        for (double x : values)
            s += x;
        return s / values.size();
    }
    double sdev() const
    {
        const double m = mean();
        double s = 0;
        for (double x : values)
            s += (x - m) * (x - m);
        // Sample deviation: dividing by n - 1 would be 0 / 0 for a single value, which therefore
        // reports 0.
        return values.size() > 1 ? std::sqrt(s / (values.size() - 1)) : 0;
    }
    double rms() const
    {
        double s = 0;
        for (double x : values)
            s += x * x;
        return std::sqrt(s / values.size());
    }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        // An even count averages the two middle values; with no values n / 2 - 1 would wrap
        // around, so the list must not be empty.
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::vector<double> values;
};

struct WindowCase {
    const char* name;
    std::uint32_t window;
    std::size_t kept; // values the reference keeps of the last ones; 0: all
};

class OneDAgainstReference : public testing::TestWithParam<WindowCase> {};

TEST_P(OneDAgainstReference, MatchesTheTextbookFormulas)
{
    const WindowCase& c = GetParam();
    // A fixed seed repeats the same run every time; 257 values overflow the windows of 2 and 10
    // many times over.
    std::mt19937 random(7);
    std::normal_distribution<double> normal(50, 20);
    std::vector<double> values;
    OneD stats(c.window, false);
    for (int i = 0; i < 257; ++i) {
        values.push_back(normal(random));
        stats.add(values.back());
    }
    const std::size_t kept = c.kept ? c.kept : values.size();
    const Reference ref(std::vector<double>(values.end() - static_cast<long>(kept), values.end()));
    EXPECT_EQ(stats.getNum(), kept);
    EXPECT_DOUBLE_EQ(stats.getMin(), *std::min_element(ref.values.begin(), ref.values.end()));
    EXPECT_DOUBLE_EQ(stats.getMax(), *std::max_element(ref.values.begin(), ref.values.end()));
    EXPECT_NEAR(stats.getMean(), ref.mean(), 1e-9);
    EXPECT_NEAR(stats.getSDev(), ref.sdev(), 1e-9);
    EXPECT_NEAR(stats.getRms(), ref.rms(), 1e-9);
    // Running sums hold no values to take a median from; WindowsAndTheirEdges checks that asking
    // throws.
    if (c.window != 0)
        EXPECT_DOUBLE_EQ(stats.getMedian(), ref.median());
}

INSTANTIATE_TEST_SUITE_P(Statistics, OneDAgainstReference,
                         testing::Values(WindowCase{"runningSums", 0, 0}, WindowCase{"allValues", 1, 0},
                                         WindowCase{"lastTen", 10, 10}, WindowCase{"lastTwo", 2, 2}),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

void expectNoData(const std::function<void()>& call, const char* text)
{
    // Only a const char* is caught; a std::string, as doHistogram throws, would escape and fail
    // the test.
    try {
        call();
        ADD_FAILURE() << "no throw, expected " << text;
    } catch (const char* thrown) {
        EXPECT_STREQ(thrown, text);
    }
}

TEST(OneD, WindowsAndTheirEdges)
{
    OneD three(3);
    for (double x : {1, 2, 3, 4})
        three.add(x);
    EXPECT_EQ(three.getNum(), 3u);
    EXPECT_EQ(three.getMin(), 2);
    EXPECT_EQ(three.getMean(), 3);
    EXPECT_EQ(three.getMedian(), 3);

    OneD sums(0);
    sums.add(2);
    sums.add(4);
    EXPECT_EQ(sums.getMean(), 3);
    // Deviations of -1 and 1 give 2 / (2 - 1) = 2 under the root; the squares give (4 + 16) / 2 =
    // 10.
    EXPECT_DOUBLE_EQ(sums.getSDev(), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(sums.getRms(), std::sqrt(10.0));
    expectNoData([&] { sums.getMedian(); }, "OneD::median: No data.");

    OneD all(1);
    for (double x : {5, 1, 3})
        all.add(x);
    EXPECT_EQ(all.getMedian(), 3);
    all.clear();
    EXPECT_EQ(all.getNum(), 0u);
    expectNoData([&] { all.getMin(); }, "OneD::min: No data.");

    OneD empty(5);
    expectNoData([&] { empty.getMax(); }, "OneD::max: No data.");
    expectNoData([&] { empty.getMean(); }, "OneD::mean: No data.");
    expectNoData([&] { empty.getSDev(); }, "OneD::sdev: No data.");
    expectNoData([&] { empty.getRms(); }, "OneD::rms: No data.");
    expectNoData([] { OneD(0, true); }, "Statistics::OneD: Cannot create object because the time duration is zero.");
}

TEST(OneD, ATimeWindowForgetsOldValues)
{
    OneD window(20, true);
    window.add(100);
    // Outlasts the window, so the 100 is dropped and only 1 and 3 count.
    Crell::Thread::sleep(30);
    window.add(1);
    window.add(3);
    EXPECT_EQ(window.getNum(), 2u);
    EXPECT_EQ(window.getMax(), 3);
}

// A batch of timed values leaves a time window as the same values added one at a time would:
// older than the window or beyond the most kept, whether the batch overflows it or not.
TEST(OneD, ABatchOfTimedValuesMatchesSingleAdds)
{
    struct Case {
        const char* name;
        std::size_t values;
        std::int64_t stepMicros;
    };
    const Case cases[] = {
        {"within the limit and the window", 10, 100},
        {"beyond the most kept", 300, 1},
        {"older than the window", 300, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneD single(20, true, 128), batched(20, true, 128);
        std::vector<double> values;
        std::vector<std::int64_t> times;
        for (std::size_t i = 0; i < c.values; ++i) {
            // Yields 0, 37, 74, 10 and so on: unsorted whole numbers, whose sums are exact in a
            // double, so the means below can be compared for equality.
            values.push_back(static_cast<double>((i * 37) % 101));
            // Made-up stamps instead of clock readings give both objects identical times, whatever
            // the test's speed.
            times.push_back(1000000 + static_cast<std::int64_t>(i) * c.stepMicros);
            single.add(values.back(), times.back());
        }
        // Two batches: the window already holds values when the second one comes.
        const std::size_t half = c.values / 2;
        batched.add(values.data(), times.data(), half);
        batched.add(values.data() + half, times.data() + half, c.values - half);
        ASSERT_EQ(batched.getNum(), single.getNum());
        EXPECT_EQ(batched.getMin(), single.getMin());
        EXPECT_EQ(batched.getMax(), single.getMax());
        EXPECT_EQ(batched.getMean(), single.getMean());
        EXPECT_EQ(batched.getMedian(), single.getMedian());
    }
}

TEST(OneD, HistogramBuckets)
{
    OneD stats(0);
    stats.doHistogram(0, 8, 4);
    EXPECT_EQ(stats.bucketSize(), 2);
    const std::pair<double, unsigned> cases[] = {{0, 1}, {7.9, 4}, {8, 4}, {8.1, 5}, {-1, 0}};
    for (const auto& c : cases) {
        // Index 0 counts values below the range, 1 to 4 the buckets and 5 those above. 7.9 lies
        // 3.95 buckets in and lands in 4; the upper bound 8 belongs to the last bucket as well.
        EXPECT_EQ(stats.bucketIndex(c.first), c.second) << c.first;
        stats.add(c.first);
    }
    std::uint32_t* counts = nullptr;
    // The return value is the highest index, so the array holds one count more: 6 here. The caller
    // owns it and frees it with delete[].
    EXPECT_EQ(stats.getHistogram(counts), 5u);
    std::unique_ptr<std::uint32_t[]> owned(counts);
    EXPECT_EQ(std::vector<std::uint32_t>(counts, counts + 6), (std::vector<std::uint32_t>{1, 1, 0, 0, 2, 1}));
    try {
        stats.doHistogram(1, 1, 4);
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Statistics::OneD::doHistogram: hmax(1.000000) <= hmin(1.000000)");
    }
}

} // namespace
