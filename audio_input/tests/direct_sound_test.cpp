// The sound device and its sounds on the mixer, with the timers pumped by hand.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "audio_fixture.h"
#include "audio_input/sound_file.h"
#include "platform/win/message_queue.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeWave;
using audio_test::ManualTimers;
using sound::Dword;
using sound::Long;

// The sizes in these tests follow from this format: a frame is 2 channels of 2 bytes, 4 bytes, and
// a second is 44100 * 4 = 176400 bytes. A sound of 400 bytes therefore lasts 100 frames, and
// Mix(200) runs past its end.
const sound::WaveFormat kStereo16{sound::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};

class DirectSoundTest : public AudioTest {
protected:
    // The sound comes back with one reference that belongs to the caller. Volume control is in the
    // default flags because most tests change the volume. Success is any result that is not
    // negative.
    DSSound* Create(Dword bytes, Dword flags = sound::kCapsCtrlVolume) {
        std::vector<std::uint8_t> data(bytes, 0x11);
        DSSound* created = nullptr;
        EXPECT_GE(
            DirectSound::instance()->CreateBuffer(&created, flags, &kStereo16, data.data(), bytes),
            0);
        return created;
    }
    static Long BufferVolume(DSSound* s) {
        // 1 lies outside the attenuation range of -10000 to 0, so a GetVolume that writes nothing
        // cannot pass for a real value.
        Long volume = 1;
        s->buffer()->GetVolume(&volume);
        return volume;
    }
};

// The results fit 3320 times the base-10 logarithm, cut toward zero: 0.5 gives -999.4 and so -999,
// and 0.1 gives -3320. They are held between -10000 and 0, so 1e-9 does not reach -29880, and a
// ratio of zero, below zero or NaN is silence.
TEST(RatioToAttenuationTest, Table) {
    const std::pair<double, Long> cases[] = {
        {0.5, -999},    {0.0, -10000},
        {1.5, 0},       {1.0, 0},
        {-1.0, -10000}, {0.1, -3320},
        {1e-9, -10000}, {std::numeric_limits<double>::quiet_NaN(), -10000}};
    for (const auto& [ratio, expected] : cases) {
        EXPECT_EQ(RatioToAttenuation(ratio), expected) << ratio;
    }
}

TEST_F(DirectSoundTest, CreatedSoundIsListedNumberedAndHeldOnce) {
    DSSound* a = Create(400);
    DSSound* b = Create(400);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->number() + 1, b->number());
    EXPECT_EQ(SoundCount(), 2u);
    EXPECT_EQ(a->AddRef(), 2);
    EXPECT_EQ(a->Release(), 1);
    // The last release takes the sound off the list and ends its life, so `a` is not used after
    // this.
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(SoundCount(), 1u);
    EXPECT_EQ(b->SetName("se001"), 0);
    EXPECT_STREQ(b->name(), "se001");
    // A null name is answered with the out-of-memory code, and the old name is dropped, not kept.
    EXPECT_EQ(b->SetName(nullptr), win::kEOutOfMemory);
    EXPECT_EQ(b->name(), nullptr);
}

TEST_F(DirectSoundTest, SameVolumeTwiceMakesOneDeviceCallAndTheLimitApplies) {
    DSSound* s = Create(400);
    const auto calls = s->buffer()->volume_calls();
    EXPECT_EQ(s->SetVolume(-3000), 0);
    EXPECT_EQ(s->SetVolume(-3000), 0);
    EXPECT_EQ(s->buffer()->volume_calls(), calls + 1);
    EXPECT_EQ(BufferVolume(s), -3000);
    s->SetVolume(500);
    // The sound remembers the 500 it was given, while the buffer gets the value limited to 0, the
    // loudest it can play.
    EXPECT_EQ(s->volume(), 500);
    EXPECT_EQ(BufferVolume(s), 0);
}

TEST_F(DirectSoundTest, FadeRunsOneHundredStepsAndEndsOnTheTarget) {
    struct Case {
        Long from;
        Long to;
        Long step;
    };
    // The step is the distance divided by 100 in whole numbers: -999 / 100 is -9. After 99 steps
    // that fade stands at -891, so the last tick has to set the target itself and jump to -999.
    for (const Case& c : {Case{-10000, 0, 100}, Case{0, -999, -9}}) {
        DSSound* s = Create(400);
        s->SetVolume(c.from);
        const auto calls = s->buffer()->volume_calls();
        s->FadeVolume(c.to, 1000);
        for (int i = 1; i < 100; ++i) {
            Advance(10);
            ASSERT_EQ(s->volume(), c.from + c.step * i) << i;
            ASSERT_EQ(BufferVolume(s), std::min<Long>(0, c.from + c.step * i));
        }
        Advance(10);
        EXPECT_EQ(s->volume(), c.to);
        EXPECT_EQ(BufferVolume(s), c.to);
        EXPECT_EQ(s->buffer()->volume_calls(), calls + 100);
        // False means there was no timer left to stop: the fade ended its own timer on the last
        // step.
        EXPECT_FALSE(ManualTimers::Stop(main_window_, s->timer_id()));
        Advance(100);
        EXPECT_EQ(s->buffer()->volume_calls(), calls + 100);
        s->Release();
    }
}

TEST_F(DirectSoundTest, PlayAndDeleteFreesTheSoundWithinOneTickAfterItEnds) {
    DSSound* s = Create(44100 * 4 / 2);  // half a second
    // Kept now because the sound no longer exists when the timer is checked at the end.
    const win::Uint id = s->timer_id();
    ASSERT_EQ(s->PlayAndDelete(), 0);
    // Moving the clock does not play anything; only Mix moves the sound forward. The check made
    // each second therefore finds it still playing.
    Advance(1000);  // still playing: the check waits
    EXPECT_EQ(SoundCount(), 1u);
    // Half a second is 88200 bytes or 22050 frames, so one frame more takes the sound past its
    // end.
    Mix(22051);  // to its end
    Advance(1000);
    EXPECT_EQ(SoundCount(), 0u);
    EXPECT_FALSE(ManualTimers::Stop(main_window_, id));
}

TEST_F(DirectSoundTest, PlayAndReleaseDropsOnlyTheCreatorsCount) {
    DSSound* s = Create(400);
    s->AddRef();
    ASSERT_EQ(s->PlayAndRelease(), 0);
    Mix(200);
    Advance(1000);
    EXPECT_EQ(SoundCount(), 1u);
    // The end check gave back only the creator's reference; the one added above is the last and
    // still has to be released by its owner.
    EXPECT_EQ(s->Release(), 0);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(DirectSoundTest, FadingAPlayAndDeleteSoundStillFreesItAfterTheFade) {
    DSSound* s = Create(400);
    ASSERT_EQ(s->PlayAndDelete(), 0);
    s->FadeVolume(-2000, 1000);
    Mix(200);
    Advance(1000);  // the fade's ticks
    // The sound has already played out, but it must outlive the fade, since its volume is read
    // here; the next second's check frees it.
    EXPECT_EQ(s->volume(), -2000);
    Advance(1000);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(DirectSoundTest, RefusedLockKeepsTheSilentBufferAndLogsOnce) {
    sound::Buffer::FailLocksForTesting(1);
    DSSound* s = Create(400);
    ASSERT_NE(s, nullptr);
    const std::string log = LogText();
    const auto first = log.find("DirectSound::CreateBuffer: ");
    // The search goes on after the first match, so a second line for the same failure would be
    // found.
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("DirectSound::CreateBuffer", first + 1), std::string::npos);
    EXPECT_NE(log.find("0x88780032"), std::string::npos);
}

TEST_F(DirectSoundTest, BufferCreationIsRetriedWithoutGlobalFocus) {
    Device().FailBufferCreationForTesting(1, true);
    EXPECT_NE(Create(400), nullptr);
    EXPECT_EQ(LogText().find("DirectSound::CreateBuffer"), std::string::npos);

    // Two failures use up the first attempt and the retry, so the error is returned, the pointer
    // stays null and a line is logged. A single failure, as above, is absorbed without a trace.
    Device().FailBufferCreationForTesting(2, false);
    DSSound* none = nullptr;
    std::vector<std::uint8_t> data(400);
    EXPECT_LT(DirectSound::instance()->CreateBuffer(&none, 0, &kStereo16, data.data(), 400), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SoundCount(), 1u);
    EXPECT_NE(LogText().find("DirectSound::CreateBuffer"), std::string::npos);
}

TEST_F(DirectSoundTest, WaveBufferSizes) {
    WriteFile("sound\\one.wav", MakeWave(std::vector<std::uint8_t>(176400, 5)));
    struct Case {
        Dword size;
        Dword bytes;
    };
    // A size of 0 takes the length of the wave data, 176400 bytes. A given size wins even when
    // larger than the data, and the length follows the buffer: 0x40000 bytes are 262144 / 176400,
    // about 1.49 s.
    for (const Case& c : {Case{0x40000, 0x40000}, Case{0, 176400}}) {
        DSSound* s = nullptr;
        ASSERT_GE(
            DirectSound::instance()->CreateWaveBuffer("sound\\one.wav", &s, 0x80, c.size, 1.0f), 0);
        sound::BufferCaps caps;
        s->buffer()->GetCaps(&caps);
        EXPECT_EQ(caps.buffer_bytes, c.bytes);
        double length = 0;
        EXPECT_EQ(s->GetLength(&length), 0);
        EXPECT_DOUBLE_EQ(length, c.bytes / 176400.0);
        s->Release();
    }
    DSSound* none = nullptr;
    EXPECT_EQ(DirectSound::instance()->CreateWaveBuffer("sound\\no.wav", &none, 0x80, 0, 1.0f),
              win::kEFail);
    EXPECT_NE(LogText().find("DirectSound::CreateWaveBuffer: E_FAIL \"sound\\no.wav\""),
              std::string::npos);
}

TEST_F(DirectSoundTest, RemainingTime) {
    DSSound* s = Create(176400);
    double seconds = -1;
    EXPECT_EQ(s->GetRemainingTime(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 1.0);
    s->Play(sound::kPlayLooping);
    EXPECT_EQ(s->GetRemainingTime(&seconds), 0);
    // A looping sound has no end, so the remaining time is infinity and not an error.
    EXPECT_TRUE(std::isinf(seconds));
    s->Stop();
    s->Play(0);
    // 11025 frames are a quarter of a second, which leaves 0.75 of the one second.
    Mix(11025);
    EXPECT_EQ(s->GetRemainingTime(&seconds), 0);
    EXPECT_NEAR(seconds, 0.75, 1e-9);
}

TEST_F(DirectSoundTest, CreateSoundByNamePlaysOnceAndForgets) {
    WriteFile("sound\\se.wav", MakeWave(std::vector<std::uint8_t>(400, 9)));
    EXPECT_EQ(CreateSoundByName("sound\\se.wav", -500, 0x80, 1.0f), 0);
    ASSERT_EQ(SoundCount(), 1u);
    // The call hands out no pointer, so the list is the only way to reach the sound, which frees
    // itself after playing.
    EXPECT_EQ(DirectSound::GetSoundList().front()->volume(), -500);
    Mix(200);
    Advance(1000);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(DirectSoundTest, WithoutADeviceNothingIsMadeAndNothingLogged) {
    DirectSound::Shutdown();
    EXPECT_EQ(DirectSound::GetSoundList().size(), 0u);
    EXPECT_EQ(CreateSoundByName("sound\\se.wav", 0, 0x80, 1.0f), win::kEFail);
    // E_FAIL alone would not tell the cases apart, since a missing file returns it too. A missing
    // file is logged, though, so the silent log shows that the missing device was noticed first.
    EXPECT_EQ(LogText().find("CreateWaveBuffer"), std::string::npos);
}

TEST_F(DirectSoundTest, RestartDestroysEverySound) {
    DSSound* s = Create(400);
    const std::uintptr_t id = s->timer_id();
    s->AddRef();
    s->PlayAndDelete();
    // Starting again destroys sounds whatever their count, here with an extra reference held and a
    // delete pending. Pointers from before, such as `s`, are dead afterwards, which is why the
    // timer id was saved.
    ASSERT_GE(DirectSound::Initialize(main_window_), 0);
    EXPECT_EQ(SoundCount(), 0u);
    EXPECT_FALSE(ManualTimers::Stop(main_window_, id));
}

TEST_F(DirectSoundTest, DriverReportNamesTheAudioDriver) {
    // Start-up chose the first device that opens and reported its driver.
    ASSERT_EQ(sound::sound_driver_list().size(), 1u);
    const sound::DriverFacts facts = sound::GetDriverFacts();
    EXPECT_EQ(sound::sound_driver_list()[0].file, facts.driver);
    const std::string log = LogText();
    EXPECT_NE(log.find("Sound Driver Name: " + sound::sound_driver_list()[0].name),
              std::string::npos);
    EXPECT_NE(log.find("Driver File Name: " + facts.driver), std::string::npos);
    EXPECT_NE(log.find("Driver Version: "), std::string::npos);
    // The default entry is skipped, a device that does not open too.
    EXPECT_TRUE(sound::EnumerateSoundDriver(nullptr, "Primary", "", nullptr));
    win::Guid unknown;
    unknown.bytes.fill(0xEE);
    // True tells the enumeration to go on. The unknown GUID opens no device, so the list keeps its
    // single entry.
    EXPECT_TRUE(sound::EnumerateSoundDriver(&unknown, "Gone", "x", nullptr));
    EXPECT_EQ(sound::sound_driver_list().size(), 1u);
}

TEST_F(DirectSoundTest, DriverReportHandsOverTheDeviceItOpened) {
    sound::SoundDriverChoice choice;
    win::Guid unknown;
    unknown.bytes.fill(0xEE);
    EXPECT_TRUE(sound::EnumerateSoundDriver(&unknown, "Gone", "x", &choice));
    EXPECT_EQ(choice.device, nullptr);

    // The first device that opens is reported and kept open for start-up.
    bool reported = false;
    sound::EnumerateDevices([&](const win::Guid* id, const char* description, const char* module) {
        // The function returns false once a device has opened, which ends the enumeration; the
        // callback passes that on, so `choice` keeps the first device that works.
        const bool go_on = sound::EnumerateSoundDriver(id, description, module, &choice);
        if (!go_on) {
            reported = true;
            EXPECT_EQ(choice.guid, *id);
        }
        return go_on;
    });
    ASSERT_TRUE(reported);
    EXPECT_NE(choice.device, nullptr);
}

}  // namespace
