#include "receiver/audio/RecorderSubsystem.h"
#include "receiver/audio/MacRecorder.h"
#include "receiver/audio/testing/FakeRecorder.h"

#include "platform/AudioQueue/testing/AlsaFileDevice.h"
#include "utilities/Log/testing/LogCapture.h"

#include <IceUtil/ThreadException.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using OrvAudio::MacRecorder;
using OrvAudio::RecorderSubsystem;
using OrvAudio::Testing::FakeRecorder;
using OrvAudio::Testing::RecordingListener;
using Utilities::Testing::LogCapture;

struct Made {
    std::vector<std::shared_ptr<FakeRecorder>> recorders;
    std::vector<int> throwAt;
    bool deviceFound = true;

    RecorderSubsystem::RecorderFactory factory()
    {
        return [this]() -> std::shared_ptr<OrvAudio::IRecorder> {
            auto recorder = std::make_shared<FakeRecorder>();
            recorder->throwAt(throwAt);
            recorders.push_back(recorder);
            if (!deviceFound) {
                struct Missing : FakeRecorder {
                    bool setDevice(OrvAudio::AudioDevice) override { return false; }
                };
                return std::make_shared<Missing>();
            }
            return recorder;
        };
    }
};

TEST(RecorderSubsystemTest, ListenersShareOneCaptureThatEndsWithTheLast)
{
    Made made;
    RecorderSubsystem subsystem(made.factory());
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    {
        LogCapture log;
        ASSERT_TRUE(subsystem.addAudioListener(first, OrvAudio::RecordModeDefault));
        EXPECT_EQ(
            log.linesWith("OrvAudio::RecorderSubsystem::createRecorderAndMixer - recording from default microphone")
                .size(),
            1u);
    }
    ASSERT_TRUE(subsystem.addAudioListener(second, OrvAudio::RecordModeDefault));
    EXPECT_EQ(made.recorders.size(), 1u);
    for (const auto& listener : {first, second}) {
        const std::vector<std::string> calls = listener->calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "setSendAudioFormat 1 16 22050");
        EXPECT_EQ(calls[1], "setVolume 1.000000");
        EXPECT_TRUE(listener->waitFor("sendAudio", 3));
    }
    EXPECT_TRUE(subsystem.isCapturing());

    subsystem.removeAudioListener(std::make_shared<RecordingListener>());
    EXPECT_EQ(subsystem.listenerCount(), 2u);
    subsystem.removeAudioListener(first);
    EXPECT_EQ(first->count("pauseAudio"), 1u);
    EXPECT_TRUE(subsystem.isCapturing());
    const std::size_t firstHeard = first->count("sendAudio");
    subsystem.removeAudioListener(second);
    EXPECT_FALSE(subsystem.isCapturing());
    EXPECT_EQ(second->count("pauseAudio"), 1u);
    EXPECT_EQ(first->count("sendAudio"), firstHeard);
    EXPECT_EQ(made.recorders.front()->stops() > 0, true);
    // Removing from an empty list is the idle clean-up again.
    subsystem.removeAudioListener(second);
}

TEST(RecorderSubsystemTest, AFailedCaptureIsLoggedAndStartedAgain)
{
    Made made;
    made.throwAt = {3};
    RecorderSubsystem subsystem(made.factory(), std::chrono::milliseconds(5));
    auto listener = std::make_shared<RecordingListener>();
    LogCapture log;
    ASSERT_TRUE(subsystem.addAudioListener(listener, OrvAudio::RecordModeDefault));
    EXPECT_TRUE(listener->waitFor("sendAudio", 6));
    EXPECT_EQ(log.linesWith("RecorderThread::run - the fake microphone failed").size(), 1u);
    EXPECT_EQ(made.recorders.front()->starts(), 2);
    // The capture that failed had been sending: its listeners heard a pause.
    EXPECT_GE(listener->count("pauseAudio"), 1u);
    subsystem.removeAudioListener(listener);
}

class FailingStart : public RecorderSubsystem {
public:
    using RecorderSubsystem::RecorderSubsystem;
    std::atomic<int> failuresLeft{1};

protected:
    OrvAudio::RecorderThreadPtr startCaptureThread(const std::shared_ptr<OrvAudio::IRecorder>& recorder,
                                                   const std::shared_ptr<OrvAudio::IMixer>& mixer) override
    {
        if (failuresLeft-- > 0) {
            throw IceUtil::ThreadSyscallException(__FILE__, __LINE__, EAGAIN);
        }
        return RecorderSubsystem::startCaptureThread(recorder, mixer);
    }
};

TEST(RecorderSubsystemTest, ACaptureThreadThatCannotStartIsReportedAndTriedAgain)
{
    Made made;
    FailingStart subsystem(made.factory());
    auto first = std::make_shared<RecordingListener>();
    {
        LogCapture log;
        EXPECT_FALSE(subsystem.addAudioListener(first, OrvAudio::RecordModeDefault));
        EXPECT_EQ(log.linesWith("RecorderSubsystem::addAudioListener - Caught (...) while creating or starting "
                                "recorder thread.")
                      .size(),
                  1u);
    }
    EXPECT_FALSE(subsystem.isCapturing());
    auto second = std::make_shared<RecordingListener>();
    ASSERT_TRUE(subsystem.addAudioListener(second, OrvAudio::RecordModeDefault));
    EXPECT_TRUE(first->waitFor("sendAudio", 2));
    EXPECT_TRUE(second->waitFor("sendAudio", 2));
    subsystem.removeAudioListener(first);
    subsystem.removeAudioListener(second);
}

TEST(RecorderSubsystemTest, WithoutARecordingDeviceNoListenerIsServed)
{
    Made made;
    made.deviceFound = false;
    RecorderSubsystem subsystem(made.factory());
    LogCapture log;
    EXPECT_FALSE(subsystem.addAudioListener(std::make_shared<RecordingListener>(), OrvAudio::RecordModeDefault));
    EXPECT_EQ(log.linesWith("Default record device not found").size(), 1u);
    EXPECT_EQ(log.linesWith("RecorderSubsystem::addAudioListener - No valid recorder or recorder in wrong mode").size(),
              1u);
    EXPECT_EQ(subsystem.listenerCount(), 0u);
}

TEST(MacRecorderTest, TheFormatIsFixedAndOnlyTheDefaultDeviceIsAccepted)
{
    MacRecorder recorder;
    LogCapture log;
    recorder.setFormat(2, 16, 44100);
    EXPECT_EQ(log.linesWith("deprecated method").size(), 1u);
    EXPECT_EQ(recorder.getSamplesPerSec(), 22050);
    EXPECT_EQ(recorder.getChannels(), 1);
    EXPECT_EQ(recorder.bufferSize(), 1764u);
    EXPECT_TRUE(recorder.setDevice(OrvAudio::AudioDeviceDefaultRecording));
    EXPECT_FALSE(recorder.setDevice(OrvAudio::AudioDeviceDefaultOutput));
    EXPECT_FALSE(recorder.setDevice(static_cast<OrvAudio::AudioDevice>(4)));
    EXPECT_TRUE(recorder.getAudioBuffer().empty());
}

TEST(MacRecorderTest, RecordingStartsOnceAndNoCompletionOutlivesTheRecorder)
{
    Platform::Testing::AlsaFileDevice::instance();
    for (int round = 0; round < 10; ++round) {
        MacRecorder recorder;
        recorder.startRecording();
        ASSERT_TRUE(recorder.isRecording());
        if (round == 0) {
            LogCapture log;
            recorder.startRecording();
            EXPECT_EQ(log.linesWith("recording already started").size(), 1u);
        }
        EXPECT_EQ(recorder.getAudioBuffer().size(), 1764u);
        if (round % 2 == 0) {
            recorder.stopRecording();
            recorder.stopRecording();
            EXPECT_TRUE(recorder.getAudioBuffer().empty());
        }
        // Destroyed while its queue is running (odd rounds): the queue ends first.
    }
}

} // namespace
