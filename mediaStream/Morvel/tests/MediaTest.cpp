/*
 * Checks the buffers of a media and the process-wide usage count behind mediaUsage2string(). A new
 * media has one usage, _mediaBeginUsage adds one, and endMediaUsage removes one and returns true
 * when that was the last. The report covers all medias of the process, so every case must end what
 * it creates; a leftover would change the exact texts other cases compare. After its last usage
 * has ended, a media must not be touched again.
 */
#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/Media_Image_Raw.h"

#include "mediaStream/Morvel/testing/MorvelFixture.h"
#include "mediaStream/Morvel/testing/TestTasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using MorvelTesting::NumberMedia;
using MorvelTesting::thrownText;

// Adds nothing to Media but hands it the object's size and a number of buffers. With the default
// of 2, the valid buffer indexes are 0 and 1.
class BufferMedia : public Morvel::Media {
public:
    explicit BufferMedia(const std::string& type, std::uint32_t buffers = 2)
        : Morvel::Media(type, sizeof(BufferMedia), buffers)
    {
    }
};

TEST(Media, TypeNamesHoldAtMost31Characters)
{
    Morvel::Media* ok = new BufferMedia(std::string(31, 't'));
    EXPECT_EQ(std::string(ok->getType()), std::string(31, 't'));
    EXPECT_TRUE(Morvel::endMediaUsage(ok));
    EXPECT_EQ(thrownText([] { new BufferMedia(std::string(32, 't')); }),
              "Media: Could not create a media of type " + std::string(32, 't') +
                  " because the type name has 32 characters, but only 32 characters can be stored.");
    // The refused media must not stay in the count, since the caller never got a pointer with
    // which to end it.
    EXPECT_EQ(Morvel::mediaUsage2string(), "");
}

TEST(Media, BuffersAreCheckedByIndexSizeAndAllocation)
{
    Morvel::Media* media = new BufferMedia("Buffers");
    const std::size_t bare = media->getSize();
    // An index in range without an allocation gives null and size 0, whereas an index out of
    // range, such as 2 below, throws.
    EXPECT_EQ(media->getBuffer(0), nullptr);
    EXPECT_EQ(media->getBufferSize(1), 0u);
    EXPECT_EQ(thrownText([&] { media->setBufferSize(0, 1); }),
              "Morvel::Media::setBufferSize: The buffer 0 is still unallocated.");
    ASSERT_NE(media->allocBuffer(0, 10), nullptr);
    // The reported size grows by exactly the 10 bytes asked for, whatever the media itself counts
    // for.
    EXPECT_EQ(media->getSize(), bare + 10);
    // A second allocation is refused even though 4 bytes would fit into the 10 already there; the
    // buffer is never silently replaced.
    EXPECT_EQ(thrownText([&] { media->allocBuffer(0, 4); }),
              "Morvel::Media::allocBuffer: This Media already has allocated the buffer #0.");
    EXPECT_EQ(thrownText([&] { media->getBuffer(2); }),
              "Morvel::Media::getBuffer: This Media does not have a buffer #2 (2 buffers total).");
    // The allocated size is the upper limit and is itself allowed: 10 passes, 11 does not.
    media->setBufferSize(0, 10);
    EXPECT_EQ(thrownText([&] { media->setBufferSize(0, 11); }),
              "Morvel::Media::setBufferSize: Attempting to increase the buffersize beyond allocated: 11 > 10");
    // Holds 11 characters and a terminating zero, so copying 11 bytes stays inside the source and
    // only the destination's size can cause the refusal.
    const char bytes[] = "0123456789A";
    EXPECT_EQ(thrownText([&] { media->copyToBuffer(0, bytes, 11); }),
              "Morvel::Media::copyToBuffer: Attempting to copy more bytes than allocated: 11 > 10");
    media->copyToBuffer(0, bytes, 10);
    EXPECT_EQ(std::string(static_cast<char*>(media->getBuffer(0)), 10), "0123456789");
    EXPECT_TRUE(Morvel::endMediaUsage(media));
}

TEST(Media, UsagesAreCountedAndTheLeakReportListsTypesInOrder)
{
    Morvel::Media* a = new NumberMedia(1, "Video");
    Morvel::Media* b = new NumberMedia(2, "Video");
    Morvel::Media* c = new NumberMedia(3, "Image_Raw");
    // Gives a second usage, which makes it unmodifiable until one is ended. The report counts
    // medias, not usages: Video stands at 2 for a and b, not at 3.
    _mediaBeginUsage(a);
    EXPECT_FALSE(a->isModifiable());
    // Image_Raw was created last but comes first, because the types are listed by name and not by
    // creation.
    EXPECT_EQ(Morvel::mediaUsage2string(),
              "There are 3 outstanding media (Morvel::endMediaUsage has not been called) - if a graph is stopped, this "
              "may indicate a memory leak.\n  Image_Raw has 1 dangling handles\n  Video has 2 dangling handles\n");
    EXPECT_FALSE(Morvel::endMediaUsage(a));
    EXPECT_TRUE(a->isModifiable());
    b->useBirthTime(*a);
    EXPECT_EQ(b->getBirthTime(), a->getBirthTime());
    for (Morvel::Media* m : {a, b, c})
        EXPECT_TRUE(Morvel::endMediaUsage(m));
    EXPECT_EQ(Morvel::mediaUsage2string(), "");
    EXPECT_EQ(thrownText([] { Morvel::endMediaUsage(nullptr); }), "Morvel::endMediaUsage: Argument was null.");
}

// Medias are counted by the thread that makes them and the one that ends them, which need not be
// the same, nor still running when the report is asked for: every way gives the same report.
TEST(Media, TheLeakReportCountsMediasMadeAndEndedOnDifferentThreads)
{
    struct Case {
        const char* name;
        bool madeOnThread;  // else on the test's thread
        bool endedOnThread; // else on the test's thread
    };
    const Case cases[] = {
        {"made and ended here", false, false},
        {"made on ended threads, ended here", true, false},
        {"made here, ended on threads", false, true},
        {"made and ended on different threads", true, true},
    };
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized up front so that each thread writes only to its own 50 elements; the vector never
        // grows and needs no lock.
        std::vector<Morvel::Media*> medias(kThreads * kPerThread);
        auto make = [&](int t) {
            for (int i = 0; i < kPerThread; ++i)
                medias[t * kPerThread + i] = new NumberMedia(i, i % 2 ? "Video" : "Image_Raw");
        };
        // Each thread ends the medias of another one; one of them per type is left.
        auto end = [&](int t) {
            // Begins at 2, leaving elements 0 and 1 of each block, one Image_Raw and one Video.
            // Four blocks leave 4 of each type, the 8 in the report. The shift by one block makes
            // thread 3 end the medias of thread 0.
            for (int i = 2; i < kPerThread; ++i)
                EXPECT_TRUE(Morvel::endMediaUsage(medias[((t + 1) % kThreads) * kPerThread + i]));
        };
        auto onThreads = [&](bool threaded, const std::function<void(int)>& body) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                if (threaded)
                    threads.emplace_back(body, t);
                else
                    body(t);
            }
            // Joining before returning guarantees that all medias exist before any is ended, and
            // that the threads which did the counting are gone when the report is read.
            for (std::thread& thread : threads)
                thread.join();
        };
        onThreads(c.madeOnThread, make);
        onThreads(c.endedOnThread, end);
        EXPECT_EQ(Morvel::mediaUsage2string(),
                  "There are 8 outstanding media (Morvel::endMediaUsage has not been called) - if a graph is stopped, "
                  "this may indicate a memory leak.\n  Image_Raw has 4 dangling handles\n  Video has 4 dangling "
                  "handles\n");
        // Ends the remaining two medias of each block on the test's thread; otherwise the next
        // round would start with 8 too many.
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_TRUE(Morvel::endMediaUsage(medias[t * kPerThread]));
            EXPECT_TRUE(Morvel::endMediaUsage(medias[t * kPerThread + 1]));
        }
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
}

TEST(Media, AMediaWhoseConstructorThrowsLeavesNothingBehind)
{
    MirFormat bad("NOPE", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1, MirInterlace::PROGRE);
    EXPECT_EQ(thrownText([&] { new Media_Image_Raw(4, 4, bad); }), "Media_Image_Raw: Invalid meaning specification.");
    // If the Media part was already built when the constructor threw, C++ runs its destructor, so
    // any count taken by then has to be undone without a call to endMediaUsage.
    EXPECT_EQ(Morvel::mediaUsage2string(), "");
}

} // namespace
