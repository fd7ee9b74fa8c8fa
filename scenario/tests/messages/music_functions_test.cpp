// Music by number, sounds on named channels and what the silent replay
// records of them, over the device on the manual mixer and the music window.
#include "scenario/messages/music_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "audio_input/music_stream.h"
#include "scenario/tests/voice_fixture.h"

namespace {

class MusicFunctionsTest : public scenario_test::VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        ASSERT_TRUE(bgm_create_window());
        WriteSound("music\\bgm02a.wav");
        WriteSound("music\\bgm03a.wav");
        WriteSound("sound\\se001.wav");
    }
    void TearDown() override {
        bgm_stop();
        VoiceTest::TearDown();
    }
};

TEST_F(MusicFunctionsTest, SameMusicPlaysOnceAndAgainAfterALoad) {
    _playmusic(3, 1, 100);
    EXPECT_EQ(GetScriptVar("MusicNo"), 3);
    EXPECT_NE(music_path().find("bgm03a.wav"), std::string::npos);
    ASSERT_TRUE(WaitFor([] { return bgm_running(); }));
    _playmusic(3, 1, 100);  // already plays: not stopped and started again
    EXPECT_EQ(bgm_threads_ended(), 0u);
    SetMusicReloadFlag();
    _playmusic(3, 1, 100);
    EXPECT_EQ(bgm_threads_ended(), 1u);
    EXPECT_FALSE(MusicReloadFlag());
    ASSERT_TRUE(WaitFor([] { return bgm_running(); }));
    EXPECT_EQ(current_music_level(), GetMusicVolume());

    _playmusic(0, 0, 0);
    EXPECT_EQ(bgm_threads_ended(), 2u);
    EXPECT_EQ(GetScriptVar("MusicNo"), 0);
}

TEST_F(MusicFunctionsTest, AMissingMusicFileSendsAnEmptyPath) {
    _playmusic(7, 1, 50);
    EXPECT_EQ(GetScriptVar("MusicNo"), 7);
    EXPECT_TRUE(music_path().empty());
    EXPECT_EQ(current_music_level(), GetMusicVolume() / 2);
}

// Any number a script passes fades to the script's share of the music
// volume, kept to the volume scale (0 to 10000).
TEST_F(MusicFunctionsTest, VolumeTakesAnyScriptNumber) {
    _playmusic(3, 1, 100);
    ASSERT_TRUE(WaitFor([] { return bgm_running(); }));
    const std::int32_t music = GetMusicVolume();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::int32_t volume;
        double seconds;
        std::int32_t target;
    };
    const Case cases[] = {
        {50, 1.0, 50 * music / 100},
        {INT32_MAX, 1.0, music > 0 ? 10000 : 0},  // the top of the volume scale
        {INT32_MIN, 1.0, 0},
        {50, nan, 50 * music / 100},
        {50, 1e300, 50 * music / 100},
        {50, -1e300, 50 * music / 100},
    };
    for (const Case& c : cases) {
        _volume(c.volume, c.seconds);
        EXPECT_EQ(bgm_target(), c.target) << &c - cases;
    }
}

// Any volume a script passes plays at the script's share of the music
// volume, kept to the volume scale (0 to 10000).
TEST_F(MusicFunctionsTest, PlayMusicTakesAnyScriptVolume) {
    const std::int32_t music = GetMusicVolume();
    struct Case {
        std::int32_t volume;
        std::int32_t level;
    };
    const Case cases[] = {
        {50, 50 * music / 100},
        {100, music},
        {INT32_MAX, music > 0 ? 10000 : 0},  // the top of the volume scale
        {INT32_MIN, 0},
        {-1, 0},
    };
    for (const Case& c : cases) {
        // A missing music number: only the level is sent.
        SetMusicReloadFlag();
        _playmusic(7, 1, c.volume);
        EXPECT_EQ(current_music_level(), c.level) << &c - cases;
        EXPECT_EQ(bgm_volume(), c.level) << &c - cases;
    }
}

TEST_F(MusicFunctionsTest, TheReplayRecordsMusicAndPlaysItWhenItEnds) {
    replay_state().replaying = true;
    _playmusic(2, 1, 80);
    _volume(40, 2.0);
    EXPECT_EQ(GetScriptVar("MusicNo"), 2);
    EXPECT_FALSE(bgm_running());
    const music_request_t recorded = recorded_music_request();
    EXPECT_TRUE(recorded.recorded);
    EXPECT_EQ(recorded.number, 2);
    EXPECT_EQ(recorded.volume, 40);
    replay_state().replaying = false;
    // A load before the replay: the loaded number plays again.
    SetScriptVar("MusicNo", 2);
    SetMusicReloadFlag();
    ResumeSoundsAfterReplay();
    EXPECT_FALSE(recorded_music_request().recorded);
    ASSERT_TRUE(WaitFor([] { return bgm_running(); }));
    EXPECT_EQ(current_music_level(), 40 * GetMusicVolume() / 100);

    // A replay without a request leaves the music stopped.
    replay_state().replaying = true;
    _stopmusic();
    replay_state().replaying = false;
    ResumeSoundsAfterReplay();
    EXPECT_FALSE(bgm_running());
    EXPECT_EQ(GetScriptVar("MusicNo"), 0);
}

TEST_F(MusicFunctionsTest, ChannelSoundsLoopAndOneShotsDoNot) {
    const struct {
        const char* channel;
        int loop;
        bool loops;
    } cases[] = {
        {"rain", -1, true},
        {"", -1, false},
        {"", 1, true},
        {"wind", 0, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = SoundCount();
        const std::size_t recorded = channel_sounds().size();
        _playsound("se001", c.channel, 100, c.loop);
        ASSERT_EQ(SoundCount(), before + 1) << c.channel << c.loop;
        const DSSound* made = DirectSound::GetSoundList().back();
        EXPECT_EQ((made->GetStatus() & sound::kStatusLooping) != 0, c.loops) << c.channel;
        EXPECT_EQ(channel_sounds().size(), recorded + (c.loops ? 1 : 0)) << c.channel;
    }
    EXPECT_EQ(channel_sounds().size(), 2u);
    EXPECT_NE(FindCachedSound("wind"), nullptr);

    // A channel's new sound replaces the old one.
    _playsound("se001", "rain", 50, -1);
    EXPECT_EQ(channel_sounds().size(), 2u);
    EXPECT_EQ(channel_sounds().back().volume, 50);
    _stopsound("rain");
    EXPECT_EQ(FindCachedSound("rain"), nullptr);
    EXPECT_EQ(channel_sounds().size(), 1u);
    _stopsound("");
    EXPECT_TRUE(channel_sounds().empty());

    // More than full volume plays at full volume.
    _playsound("se001", "loud", 150, 1);
    EXPECT_EQ(channel_sounds().back().sound.get()->volume(), 0);

    effective_volumes().sound = 0;
    const std::size_t before = SoundCount();
    _playsound("se001", "rain", 100, 1);
    EXPECT_EQ(SoundCount(), before);
}

// The replay silences what starts during it; the looping sounds it started
// are heard again, from their start, when it ends.
TEST_F(MusicFunctionsTest, ReplayStartsOnlyLoopingSoundsSilentlyAndRestartsThem) {
    _playsound("se001", "before", 100, 1);
    DSSound* before = channel_sounds().back().sound.get();
    ASSERT_EQ(VolumeOf(before), 0);
    StoreMasterVolume(-10000);
    replay_state().replaying = true;
    _playsound("se001", "", 100, 0);
    ASSERT_EQ(SoundCount(), 1u);
    _playsound("se001", "rain", 100, -1);
    ASSERT_EQ(channel_sounds().size(), 2u);
    EXPECT_EQ(VolumeOf(channel_sounds().back().sound.get()), -10000);
    EXPECT_EQ(VolumeOf(before), 0);  // playing sounds keep their level
    replay_state().replaying = false;

    ResumeSoundsAfterReplay();
    SetMasterSoundLevel(0);
    ASSERT_EQ(channel_sounds().size(), 2u);
    EXPECT_EQ(SoundCount(), 2u);
    for (const channel_sound_t& record : channel_sounds()) {
        DSSound* sound = record.sound.get();
        ASSERT_NE(sound, nullptr) << record.channel;
        EXPECT_EQ(VolumeOf(sound), 0) << record.channel;
        EXPECT_NE(sound->GetStatus() & sound::kStatusLooping, 0u) << record.channel;
    }
}

}  // namespace
