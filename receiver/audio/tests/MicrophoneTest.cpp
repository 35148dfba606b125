#include "receiver/audio/Resampler.h"
#include "receiver/audio/testing/AudioRig.h"
#include "receiver/audio/testing/FakeRecorder.h"
#include "receiver/audio/tests/AudioTestSignals.h"

#include "utilities/Log/testing/LogCapture.h"

#include <VirtualAudioDeviceSessionIceIntf.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using OrvAudio::RecorderSubsystem;
using OrvAudio::Resampler;
using OrvAudio::Testing::AudioRig;
using OrvAudio::Testing::Bytes;
using OrvAudio::Testing::FakeRecorder;
using Platform::Testing::AlsaFileDevice;
using SenderSimulator::StreamFormat;
using Utilities::Testing::LogCapture;
using Strings = std::vector<std::string>;

OrvAudio::VirtualAudioDeviceSessionIceIntfPrx receiverOf(const SenderSimulator::MicPeer& peer)
{
    return OrvAudio::VirtualAudioDeviceSessionIceIntfPrx::uncheckedCast(peer.pairings().back().back);
}

std::shared_ptr<RecorderSubsystem> fakeCapture(std::chrono::microseconds period = std::chrono::milliseconds(2))
{
    return std::make_shared<RecorderSubsystem>([period] { return std::make_shared<FakeRecorder>(period); },
                                               std::chrono::milliseconds(5));
}

Strings prefix(const Strings& calls, std::size_t n)
{
    return Strings(calls.begin(), calls.begin() + std::min(n, calls.size()));
}

TEST(MicrophoneTest, AWavFedToTheCaptureDeviceReachesTheSenderInItsFormat)
{
    AudioRig rig(AudioRig::pki());
    const Platform::Testing::WavAudio wav{22050, 1, OrvAudio::Testing::toneSamples(440, 6000, 22050, 1, 8820)};
    const std::string path = AlsaFileDevice::instance().folder() + "/microphone.wav";
    Platform::Testing::writeWav(path, wav);
    AlsaFileDevice::instance().feedWav(path);

    AudioRig::Microphone& microphone = rig.addMicrophone();
    receiverOf(*microphone.peer)->setRecorderFormat(2, 16, 44100);
    microphone.session->enable();
    ASSERT_TRUE(microphone.peer->waitForBlocks(12));
    microphone.session->disable();

    EXPECT_EQ(prefix(microphone.peer->streamCalls(), 6), (Strings{"setStreamVolume", "setStreamFormat", "openStream",
                                                                  "pauseStream", "startStream", "appendToStream"}));
    EXPECT_EQ(prefix(Strings{microphone.peer->formats().size() >= 2 ? "two" : "fewer"}, 1), Strings{"two"});
    EXPECT_EQ(microphone.peer->formats()[0], (StreamFormat{2, 16, 44100}));
    EXPECT_EQ(microphone.peer->formats()[1], (StreamFormat{2, 16, 44100}));
    EXPECT_EQ(microphone.peer->volumes().front(), 1.0);

    // Each 40 ms capture becomes one block: the WAV's samples through the sender's conversion.
    Resampler reference;
    reference.setInputFormat(1, OrvAudio::TypeInt16, 22050);
    reference.setOutputFormat(2, OrvAudio::TypeInt16, 44100);
    reference.startStream();
    Bytes expected;
    for (std::size_t block = 0; block < 10; ++block) {
        const std::vector<std::int16_t> part(wav.samples.begin() + block * 882,
                                             wav.samples.begin() + (block + 1) * 882);
        Bytes converted;
        reference.resample(OrvAudio::Testing::bytesOf(part), converted);
        expected.insert(expected.end(), converted.begin(), converted.end());
    }
    const std::vector<std::size_t> sizes = microphone.peer->blockSizes();
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](std::size_t s) { return s == 7056; }));
    const Bytes audio = microphone.peer->audio();
    ASSERT_GE(audio.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), audio.begin()));
    const std::vector<std::int16_t> got =
        OrvAudio::Testing::samplesOf(Bytes(audio.begin(), audio.begin() + expected.size()));
    const std::vector<double> left = OrvAudio::Testing::channel(got, 2, 0);
    EXPECT_EQ(left, OrvAudio::Testing::channel(got, 2, 1));
    const std::vector<double> tail(left.begin() + 16, left.end());
    EXPECT_GT(OrvAudio::Testing::powerAt(tail, 440, 44100), 100 * OrvAudio::Testing::powerAt(tail, 660, 44100));
    EXPECT_NEAR(OrvAudio::Testing::rms(tail), 6000 / std::sqrt(2.0), 50);
}

TEST(MicrophoneTest, OnlyTheUsersSettingSwitchesTheMicrophoneOn)
{
    AudioRig rig(AudioRig::pki());
    const auto capture = fakeCapture();
    AudioRig::Microphone& microphone = rig.addMicrophone(capture);
    const auto sender = receiverOf(*microphone.peer);
    {
        LogCapture log;
        sender->enable();
        EXPECT_FALSE(microphone.session->isEnabled());
        EXPECT_EQ(capture->listenerCount(), 0u);
        EXPECT_EQ(log.linesWith("the user's setting keeps it off").size(), 1u);
    }
    microphone.session->enable();
    EXPECT_EQ(capture->listenerCount(), 1u);
    ASSERT_TRUE(microphone.peer->waitForBlocks(2));
    // The sender may switch it off, and on again while the user's setting is on.
    sender->disable();
    EXPECT_EQ(capture->listenerCount(), 0u);
    // The pause of a disable still reaches the sender.
    ASSERT_TRUE(microphone.peer->waitForCall("pauseStream", 2));
    sender->enable();
    EXPECT_EQ(capture->listenerCount(), 1u);
    microphone.session->disable();
    sender->enable();
    EXPECT_FALSE(microphone.session->isEnabled());
    EXPECT_EQ(capture->listenerCount(), 0u);
    {
        LogCapture log;
        microphone.session->enable();
        microphone.session->enable();
        EXPECT_EQ(log.linesWith("VirtualAudioDeviceSessionIce::enable - already enabled").size(), 1u);
        EXPECT_EQ(capture->listenerCount(), 1u);
    }
}

TEST(MicrophoneTest, TheSendersFormatsAreCheckedBeforeUse)
{
    AudioRig rig(AudioRig::pki());
    const auto capture = fakeCapture();
    AudioRig::Microphone& microphone = rig.addMicrophone(capture);
    const auto sender = receiverOf(*microphone.peer);
    microphone.session->enable();
    ASSERT_TRUE(microphone.peer->waitForBlocks(2));
    // The request equals the initial stream format: no format change is announced.
    EXPECT_EQ(prefix(microphone.peer->streamCalls(), 5),
              (Strings{"setStreamVolume", "openStream", "pauseStream", "startStream", "appendToStream"}));
    EXPECT_EQ(microphone.peer->blockSizes().front(), 882u * 4);

    {
        LogCapture log;
        sender->setRecorderFormat(0, 16, 22050);
        sender->setRecorderFormat(1, 16, 0);
        sender->setRecorderFormat(1, -16, 22050);
        sender->setRecorderFormat(3, 16, 44100);
        EXPECT_EQ(log.linesWith("protocol error: setRecorderFormat ").size(), 4u);
        const std::size_t formats = microphone.peer->formats().size();
        const std::size_t blocks = microphone.peer->blockSizes().size();
        ASSERT_TRUE(microphone.peer->waitForBlocks(blocks + 2));
        EXPECT_EQ(microphone.peer->formats().size(), formats);
    }
    sender->setRecorderFormat(1, 16, 44100);
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return microphone.peer->formats().size() >= 2; }));
    EXPECT_EQ(microphone.peer->formats()[1], (StreamFormat{1, 16, 44100}));
    microphone.peer->clearRecord();
    ASSERT_TRUE(microphone.peer->waitForBlocks(2));
    EXPECT_EQ(microphone.peer->blockSizes().back(), 882u * 2 * 2);

    // Widths the wire allows but the conversion does not make are refused, and the sender keeps
    // getting the 16-bit format it was told of.
    for (short bits : {8, 24, 32}) {
        LogCapture log;
        const std::size_t formats = microphone.peer->formats().size();
        sender->setRecorderFormat(1, bits, 22050);
        EXPECT_EQ(log.linesWith("setRecorderFormat - bitsPerSample " + std::to_string(bits) + " is refused").size(),
                  1u);
        const std::size_t blocks = microphone.peer->blockSizes().size();
        ASSERT_TRUE(microphone.peer->waitForBlocks(blocks + 2));
        EXPECT_EQ(microphone.peer->formats().size(), formats) << bits;
        EXPECT_EQ(microphone.peer->blockSizes().back(), 882u * 2 * 2) << bits;
    }

    // Destroyed while paired: the pairing ends first, so no closeStream reaches the sender.
    microphone.session->destroy();
    ASSERT_TRUE(microphone.peer->waitForCall("disconnectRemoteSession"));
    const Strings calls = microphone.peer->streamCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "closeStream"), 0);
}

TEST(MicrophoneTest, ASenderThatStopsReadingHoldsUpNeitherTheCaptureNorTheOtherSenders)
{
    // Small socket buffers, so that a sender that stops reading fills its connection at once.
    AudioRig rig(AudioRig::pki(), {{"Ice.TCP.SndSize", "4096"}});
    SenderSimulator::Simulator& slow = rig.addSimulator({{"Ice.TCP.RcvSize", "4096"}});
    const auto capture = fakeCapture();
    AudioRig::Microphone& stalled = rig.addMicrophone(capture, &slow);
    AudioRig::Microphone& healthy = rig.addMicrophone(capture);
    stalled.peer->stall(true);
    stalled.session->enable();
    healthy.session->enable();
    EXPECT_TRUE(healthy.peer->waitForBlocks(200));
    EXPECT_GT(stalled.session->droppedBlocks(), 0u);
    EXPECT_LE(stalled.peer->blockSizes().size(), 1u);
    stalled.peer->stall(false);
    healthy.session->disable();
    stalled.session->disable();
}

} // namespace

namespace {

TEST(MicrophoneTest, ASenderThatFailsIsReportedOnceAndCalledNoMore)
{
    AudioRig rig(AudioRig::pki());
    SenderSimulator::Simulator& failing = rig.addSimulator();
    const auto capture = fakeCapture();
    AudioRig::Microphone& microphone = rig.addMicrophone(capture, &failing);
    microphone.session->enable();
    ASSERT_TRUE(microphone.peer->waitForBlocks(2));
    LogCapture log(Utilities::Log::ERROR);
    // The sender goes away: the next call fails asynchronously and the session stops calling.
    failing.stop();
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return !microphone.session->isAlive(); }));
    const std::size_t lines = log.linesWith("VirtualAudioDeviceSessionIce::").size();
    EXPECT_EQ(lines, 1u);
    // The capture goes on for the others; this session converts and drops.
    EXPECT_TRUE(capture->isCapturing());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log.linesWith("VirtualAudioDeviceSessionIce::").size(), lines);
}

} // namespace
