// Sound buffers and the mixer, driven by hand in manual output mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sound/device.h"

namespace {

using sound::Buffer;
using sound::BufferDesc;
using sound::Device;
using sound::WaveFormat;

// The fixture creates a device in manual output mode, fills small buffers through Lock and Unlock,
// and pulls frames out of the mixer with Mix, so every expected sample and play position can be
// worked out exactly. Mixed output is interleaved 16-bit stereo at 44100 Hz, which is why a 44100
// Hz source comes out frame for frame. The tests cover playing, looping, resampling, gain,
// clipping, locking and refused calls. Two tests outside the fixture use the system output and the
// device list.
WaveFormat Pcm(win::Word channels, win::Dword rate, win::Word bits) {
    // Channels and bits are multiplied before the division: 2 * 16 / 8 gives 4 bytes per frame.
    const auto align = static_cast<win::Word>(channels * bits / 8);
    return {sound::kWaveFormatPcm, channels, rate, rate * align, align, bits, 0};
}

class BufferTest : public ::testing::Test {
protected:
    // The mode is set before the device is created, so that only calls to Mix move the play
    // position.
    void SetUp() override {
        sound::SetOutputMode(sound::OutputMode::kManual);
        ASSERT_EQ(Device::Create(nullptr, &device_), win::kSOk);
    }
    // The output mode outlives the fixture, so it is put back for tests that expect the system
    // output.
    void TearDown() override { sound::SetOutputMode(sound::OutputMode::kSystem); }

    // Tests pass temporary formats here, so the pointer put in the description is good only until
    // this call returns.
    std::unique_ptr<Buffer> MakeBuffer(const WaveFormat& format, win::Dword bytes,
                                       win::Dword flags = sound::kCapsCtrlVolume |
                                                          sound::kCapsCtrlPan) {
        BufferDesc desc;
        desc.flags = flags;
        desc.buffer_bytes = bytes;
        desc.format = &format;
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device_->CreateSoundBuffer(desc, &buffer), win::kSOk);
        return buffer;
    }

    // Writes from offset 0 and copies only the first locked part, so the samples must fit in the
    // buffer without wrapping. A failed assertion leaves this helper, not the calling test.
    static void Fill(Buffer& buffer, const std::vector<std::int16_t>& samples) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        win::Dword bytes1 = 0;
        win::Dword bytes2 = 0;
        const auto size = static_cast<win::Dword>(samples.size() * 2);
        ASSERT_EQ(buffer.Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0), win::kSOk);
        std::memcpy(part1, samples.data(), bytes1);
        ASSERT_EQ(buffer.Unlock(part1, bytes1, part2, bytes2), win::kSOk);
    }

    std::vector<std::int16_t> Mix(std::size_t frames) {
        // Two samples, left then right, for each frame.
        std::vector<std::int16_t> out(frames * 2);
        device_->mixer().Mix(out.data(), frames);
        return out;
    }

    // Buffers are locals of the test bodies, so they are destroyed before the device that made
    // them.
    std::unique_ptr<Device> device_;
};

TEST_F(BufferTest, PlaysOnceThenStopsAndRewinds) {
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), 8);
    Fill(*buffer, {1000, 2000, 3000, 4000});
    ASSERT_EQ(buffer->Play(0, 0, 0), win::kSOk);
    win::Dword status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, sound::kStatusPlaying);

    // The buffer holds 8 / 2 = 4 mono frames; asking for six runs two frames past its end.
    const auto out = Mix(6);
    // Mono reaches both sides; after the data the output is silent.
    const std::vector<std::int16_t> expected = {1000, 1000, 2000, 2000, 3000, 3000,
                                                4000, 4000, 0,    0,    0,    0};
    EXPECT_EQ(out, expected);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Starting from 99 shows that the call really writes the zero.
    win::Dword play = 99;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

TEST_F(BufferTest, LoopingWrapsAndStopKeepsPosition) {
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), 4);
    Fill(*buffer, {100, 200});
    buffer->Play(0, 0, sound::kPlayLooping);
    win::Dword status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, sound::kStatusPlaying | sound::kStatusLooping);
    // Two frames of data fill three of output, so the third repeats the first sample.
    const auto out = Mix(3);
    EXPECT_EQ(out, (std::vector<std::int16_t>{100, 100, 200, 200, 100, 100}));
    buffer->Stop();
    win::Dword play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2u);  // one frame of two bytes into the second pass
    EXPECT_EQ(Mix(1), (std::vector<std::int16_t>{0, 0}));
}

TEST_F(BufferTest, ResamplesEightBitStereoAtHalfRate) {
    auto buffer = MakeBuffer(Pcm(2, 22050, 8), 4);
    void* part1 = nullptr;
    win::Dword bytes1 = 0;
    ASSERT_EQ(buffer->Lock(0, 4, &part1, &bytes1, nullptr, nullptr, 0), win::kSOk);
    // Eight-bit samples are unsigned around 128, so 138 stands for +10 and 118 for -10. Widened to
    // 16 bits they are multiplied by 256: 10 becomes 2560 and 20 becomes 5120, with (2560 + 5120)
    // / 2 = 3840 between them.
    const std::uint8_t frames[4] = {128 + 10, 128 - 10, 128 + 20, 128 - 20};
    std::memcpy(part1, frames, 4);
    buffer->Unlock(part1, 4, nullptr, 0);
    buffer->Play(0, 0, 0);
    const auto out = Mix(3);
    // Each source frame spans two output frames; the one between is interpolated.
    EXPECT_EQ(out, (std::vector<std::int16_t>{2560, -2560, 3840, -3840, 5120, -5120}));
}

TEST_F(BufferTest, VolumeAndPanScaleTheSides) {
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), 2);
    Fill(*buffer, {10000});
    buffer->SetVolume(-2000);  // -20 dB: a tenth
    buffer->SetPan(sound::kPanRight);
    buffer->Play(0, 0, 0);
    const auto out = Mix(1);
    // Full right pan lowers the left side by 10000 hundredths of a decibel, which is the level of
    // kVolumeMin and counts as silence. The right side keeps only the volume factor: 10000 * 0.1 =
    // 1000.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1000);
}

TEST_F(BufferTest, SilentAtMinimumVolumeAndClipsSums) {
    auto quiet = MakeBuffer(Pcm(1, 44100, 16), 2);
    Fill(*quiet, {30000});
    quiet->SetVolume(sound::kVolumeMin);
    auto loud1 = MakeBuffer(Pcm(1, 44100, 16), 2);
    auto loud2 = MakeBuffer(Pcm(1, 44100, 16), 2);
    Fill(*loud1, {30000});
    Fill(*loud2, {30000});
    quiet->Play(0, 0, 0);
    loud1->Play(0, 0, 0);
    loud2->Play(0, 0, 0);
    // A buffer at minimum volume still counts as playing.
    EXPECT_EQ(device_->mixer().playing_count(), 3u);
    // The sum 30000 + 30000 = 60000 must stop at the 16-bit maximum and not wrap to a negative
    // sample.
    EXPECT_EQ(Mix(1), (std::vector<std::int16_t>{32767, 32767}));
}

TEST_F(BufferTest, LockWrapsIntoSecondPart) {
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), 8);
    void* part1 = nullptr;
    void* part2 = nullptr;
    win::Dword bytes1 = 0;
    win::Dword bytes2 = 0;
    // Four bytes from offset 6 of an 8-byte buffer split into bytes 6 and 7, then bytes 0 and 1.
    ASSERT_EQ(buffer->Lock(6, 4, &part1, &bytes1, &part2, &bytes2, 0), win::kSOk);
    EXPECT_EQ(bytes1, 2u);
    EXPECT_EQ(bytes2, 2u);
    const std::int16_t tail = 7;
    const std::int16_t head = 9;
    std::memcpy(part1, &tail, 2);
    std::memcpy(part2, &head, 2);
    // A second lock is refused while the first is still held, even for bytes that overlap only
    // part of it.
    EXPECT_EQ(buffer->Lock(0, 2, &part1, &bytes1, &part2, &bytes2, 0), sound::kErrInvalidCall);
    buffer->Unlock(part1, bytes1, part2, bytes2);
    buffer->Play(0, 0, 0);
    const auto out = Mix(4);
    // The wrapped part lands in frame 0 and the first part in frame 3, whose left sample is out[3
    // * 2].
    EXPECT_EQ(out[0], head);
    EXPECT_EQ(out[6], tail);
}

TEST_F(BufferTest, RefusesWhatTheBufferCannotDo) {
    struct Case {
        const char* name;
        win::Hresult result;
    };
    // Flags of 0 grant no volume, pan or frequency control.
    auto plain = MakeBuffer(Pcm(1, 44100, 16), 4, 0);
    void* part1 = nullptr;
    win::Dword bytes1 = 0;
    // The calls run in order while the array is being built; the loop below only looks at their
    // results.
    const Case cases[] = {
        {"volume without its control", plain->SetVolume(-100)},
        {"pan without its control", plain->SetPan(100)},
        {"frequency without its control", plain->SetFrequency(22050)},
        {"lock past the end", plain->Lock(4, 2, &part1, &bytes1, nullptr, nullptr, 0)},
        {"lock larger than the buffer", plain->Lock(0, 6, &part1, &bytes1, nullptr, nullptr, 0)},
        {"set format on a secondary buffer", plain->SetFormat(nullptr)},
    };
    // Failure codes have the top bit set and so are negative; the exact code is left open here.
    for (const auto& c : cases) EXPECT_LT(c.result, 0) << c.name;

    // Three channels give a block align of 6, so 12 bytes are two whole frames and the channel
    // count is what gets refused.
    WaveFormat bad = Pcm(3, 44100, 16);
    BufferDesc desc;
    desc.buffer_bytes = 12;
    desc.format = &bad;
    std::unique_ptr<Buffer> buffer;
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &buffer), sound::kErrBadFormat);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(BufferTest, FormatCapsAndCreationFailures) {
    const WaveFormat format = Pcm(2, 48000, 16);
    auto buffer = MakeBuffer(format, 400, sound::kCapsCtrlVolume);
    win::Dword needed = 0;
    // A null destination with size 0 asks only for the number of bytes needed, which the next call
    // passes back.
    buffer->GetFormat(nullptr, 0, &needed);
    EXPECT_EQ(needed, sizeof(WaveFormat));
    WaveFormat read{};
    buffer->GetFormat(&read, needed, nullptr);
    EXPECT_EQ(read.samples_per_sec, 48000u);
    sound::BufferCaps caps;
    buffer->GetCaps(&caps);
    EXPECT_EQ(caps.buffer_bytes, 400u);

    device_->FailBufferCreationForTesting(1, /*only_global_focus=*/true);
    BufferDesc desc;
    desc.flags = sound::kCapsGlobalFocus | sound::kCapsCtrlVolume;
    desc.buffer_bytes = 4;
    desc.format = &format;
    std::unique_ptr<Buffer> refused;
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &refused), sound::kErrAllocated);
    // Dropping the global-focus flag is the only change to the description, and creation then
    // succeeds.
    desc.flags = sound::kCapsCtrlVolume;
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &refused), win::kSOk);
}

TEST_F(BufferTest, PrimaryBufferTakesTheOutputFormat) {
    BufferDesc desc;
    // A primary buffer is created without a size or a format. It accepts SetFormat, which a
    // secondary buffer refuses.
    desc.flags = sound::kCapsPrimaryBuffer | sound::kCapsCtrl3D;
    std::unique_ptr<Buffer> primary;
    ASSERT_EQ(device_->CreateSoundBuffer(desc, &primary), win::kSOk);
    const WaveFormat output = Pcm(2, 44100, 16);
    EXPECT_EQ(primary->SetFormat(&output), win::kSOk);
}

// Being outside the fixture, this test never selects manual mode, so playback has to advance
// without any call to Mix.
TEST(SoundOutputTest, SystemOutputAdvancesAPlayingBuffer) {
    // The test environment selects SDL's dummy audio driver.
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::Create(nullptr, &device), win::kSOk);
    const WaveFormat format = Pcm(1, 44100, 16);
    BufferDesc desc;
    desc.flags = sound::kCapsCtrlVolume;
    // One second of mono 16-bit sound, looped so that it cannot run out during the wait.
    desc.buffer_bytes = 44100 * 2;
    desc.format = &format;
    std::unique_ptr<Buffer> buffer;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &buffer), win::kSOk);
    buffer->Play(0, 0, sound::kPlayLooping);
    win::Dword play = 0;
    // Polls for up to 200 * 10 ms, about two seconds, and stops as soon as the position has moved.
    for (int i = 0; i < 200 && play == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        buffer->GetCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
}

TEST(SoundEnumerationTest, ListsTheDefaultDeviceFirst) {
    std::vector<std::string> names;
    std::vector<bool> has_guid;
    sound::EnumerateDevices([&](const win::Guid* guid, const char* description, const char*) {
        names.emplace_back(description);
        has_guid.push_back(guid != nullptr);
        return true;
    });
    // Fatal on failure, because the checks below index the first two entries.
    ASSERT_GE(names.size(), 2u);
    // The default device is reported with a null GUID; the entry after it carries a real one.
    EXPECT_FALSE(has_guid[0]);
    EXPECT_TRUE(has_guid[1]);
}

}  // namespace
