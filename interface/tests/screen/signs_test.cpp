// The alert and silence signs and the sound fade-out list, on the sound
// layer's manual device and timers: the alert's calls and alarms, the blink
// that finishes after a switch-off, the silence's limits, the fade-out steps.
#include "interface/screen/signs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/shell_sound.h"
#include "audio_input/music_stream.h"
#include "audio_input/shell_sound_player.h"
#include "audio_input/tests/audio_fixture.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/screen/sound_fade_out.h"
#include "interface/screen/sound_mute.h"
#include "interface/tests/screen/screen_frames.h"

namespace {

namespace Interface = vessik::Interface;

// Frames of 1/64 s add up exactly.
using screen_test::kFrame;
// The two sounds differ in length, so that the list tells them apart.
constexpr std::size_t kCallBytes = 400;
// At the 176400 bytes per second that Listed uses, this alarm lasts about 0.227 s and the call
// above about 0.0023 s, far more apart than Listed's tolerance of a millionth of a second.
constexpr std::size_t kAlarmBytes = 40000;

// Two clocks drive these tests. Pass runs scene frames, which move the signs and the volume
// limits; Advance moves the timers that step the fade-out list. A test that wants both to progress
// has to call both.
class SignsTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        WriteFile("sound\\ef026.wav", audio_test::MakeWave(std::vector<std::uint8_t>(kCallBytes)));
        WriteFile("sound\\sc700.wav", audio_test::MakeWave(std::vector<std::uint8_t>(kAlarmBytes)));
        // With the music at full volume, the volumes the silence tests read are the limit's level
        // times 10000, so 5000 means a level of one half.
        effective_volumes().music = 10000;
    }
    // The interface goes before the core because its services hold raw pointers into the core.
    // Both must be gone before the fade-out list is reset, or a dying sign could add sounds to a
    // list already cleared.
    void TearDown() override {
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        // After the scene: a sign that goes hands its alarm to the list.
        Interface::reset_fade_out_for_testing();
        // The flag is global to the program and one test raises it, so it is lowered here; left
        // up, it would make later tests release their sounds instead of fading them.
        app::main_window_state().quitting = false;
        AudioTest::TearDown();
    }
    // Runs the frames one by one and keeps now_ in step with them. Frames run directly through
    // RunFrames would leave now_ behind.
    void Pass(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            screen_test::RunFrames(*core_);
            now_ += kFrame;
        }
    }
    // Listed sounds of the given file size.
    static std::size_t Listed(std::size_t bytes) {
        // The list is walked under the sound layer's lock, and the guard keeps it until the count
        // is returned.
        std::lock_guard lock(SoundLock());
        std::size_t count = 0;
        for (DSSound* sound : DirectSound::GetSoundList()) {
            double seconds = 0.0;
            sound->GetLength(&seconds);
            // Turns the size into seconds for comparison: 400 bytes give 0.002268 s and 40000 give
            // 0.226757 s. The tolerance is under one byte's worth of time, so sounds one byte
            // apart would still be told apart.
            if (std::abs(seconds - bytes / 176400.0) < 1e-6) ++count;
        }
        return count;
    }
    Interface::cockpit_t& Cockpit() { return implement_->cockpit(); }
    // Works only while the cockpit holds an alert sign: the pointer is dereferenced unchecked, and
    // a sign of another type makes the cast throw. A sign that is switched off but still blinking
    // can still be reached this way.
    Interface::alert_t& Alert() {
        return dynamic_cast<Interface::alert_t&>(*Cockpit().alert_sign());
    }
    // Starts one more alarm outside any sign and returns it as held sounds, the form that
    // fade_out_sounds takes.
    static std::vector<held_sound_t> PlayAlarm() {
        sound::sound_list played;
        PlaySoundByName("sc700", 1.0f, 0.0f, &played);
        std::vector<held_sound_t> held;
        for (DSSound* sound : played) held.push_back(held_sound_t::Hold(sound));
        return held;
    }

    // Declared before implement_, whose initialiser takes pointers from this core; members are
    // initialised in order of declaration, so swapping the two would read an empty pointer.
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::implement_t> implement_ = std::make_unique<Interface::implement_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    double now_ = 0.0;
};

TEST_F(SignsTest, TheAlertCallsAtATenthOfASecondThenSoundsItsAlarmEveryTwelveSeconds) {
    Cockpit().show_alert(true);
    Pass(6);  // 0.09375 s
    EXPECT_EQ(Listed(kCallBytes), 0u);
    Pass(1);  // 0.109375 s
    EXPECT_EQ(Listed(kCallBytes), 1u) << "the call";

    std::vector<double> alarms;
    std::uint32_t playing = 0;
    // Runs to frame 1728, which is 27 s. That takes in the alarms at 2, 14 and 26 s and stops well
    // before one at 38 s.
    while (now_ < 27.0) {
        Pass();
        const auto& alarm = Alert().alarm();
        // A changed sound number marks a new alarm, so an alarm that stays in place over many
        // frames is noted once. The start value 0 stands for no alarm seen yet.
        if (!alarm.empty() && alarm.front().number != playing) {
            playing = alarm.front().number;
            alarms.push_back(now_);
        }
    }
    ASSERT_EQ(alarms.size(), 3u);
    EXPECT_NEAR(alarms[0], 2.0, kFrame);
    EXPECT_NEAR(alarms[1], 14.0, kFrame);
    EXPECT_NEAR(alarms[2], 26.0, kFrame);
    EXPECT_EQ(Listed(kAlarmBytes), 1u) << "a new alarm drops the one before";
    EXPECT_EQ(Listed(kCallBytes), 1u) << "one call only";
}

TEST_F(SignsTest, AnAlertSwitchedOffFadesItsAlarmOutAndLeavesAfterItsBlink) {
    Cockpit().show_alert(true);
    // Five seconds lie after the first alarm at 2 s and before the second at 14 s, so exactly one
    // alarm is there to be handed over.
    Pass(5 * 64);
    ASSERT_EQ(Listed(kAlarmBytes), 1u);
    // The test's own pointer keeps the sign alive after it leaves the scene, so that its owner and
    // alpha can still be read at the end.
    const std::shared_ptr<Interface::override_image_t> sign = Cockpit().alert_sign();
    Cockpit().show_alert(false);
    EXPECT_TRUE(Alert().alarm().empty());
    EXPECT_EQ(Interface::fade_out_group_count(), 1u);
    EXPECT_NE(Interface::fade_out_timer(), 0u);

    // No frame runs here, so the fade is shown to depend on the timer alone. Eleven ticks of 100
    // ms are needed to drop the sound.
    Advance(1100);
    EXPECT_EQ(Listed(kAlarmBytes), 0u) << "faded out within about a second";
    EXPECT_EQ(Interface::fade_out_group_count(), 0u);
    EXPECT_EQ(Interface::fade_out_timer(), 0u) << "the timer stops with the list empty";

    // A blink is 4.25 s at most; no alarm comes after the switch-off.
    Pass(5 * 64);
    EXPECT_EQ(sign->owner(), nullptr) << "the sign left the scene";
    EXPECT_EQ(sign->alpha(), 0.0);
    EXPECT_EQ(Listed(kAlarmBytes), 0u);
}

// The fade in takes 48 frames (0.75 s) and the fade out 96 (1.5 s). The switch-off comes at frame
// 20, and 28 more frames complete the fade in.
TEST_F(SignsTest, ASignSwitchedOffWhileFadingInFinishesTheFadeThenFadesOutAndGoes) {
    Cockpit().show_alert(true);
    const std::shared_ptr<Interface::override_image_t> sign = Cockpit().alert_sign();
    Pass(20);
    Cockpit().show_alert(false);
    EXPECT_EQ(sign->state(), Interface::override_image_t::kFadeIn);
    Pass(28);  // 0.75 s
    EXPECT_EQ(sign->alpha(), 1.0) << "the fade in completes";
    // This frame only changes the state and takes nothing off the alpha, which is why exactly 0.5
    // is left after the next 48 frames.
    Pass();
    EXPECT_EQ(sign->state(), Interface::override_image_t::kFadeOut) << "no hold while off";
    Pass(48);
    EXPECT_DOUBLE_EQ(sign->alpha(), 0.5) << "half way through 1.5 s";
    Pass(48);
    EXPECT_EQ(sign->alpha(), 0.0);
    EXPECT_EQ(sign->state(), Interface::override_image_t::kPause);
    EXPECT_NE(sign->owner(), nullptr);
    Pass();
    EXPECT_EQ(sign->owner(), nullptr) << "gone at the start of the pause";
}

// The music's level moves by 1 per second: 32 frames halve it and 64 bring it to nothing, and the
// same holds on the way back. The sound effects' level jumps within the first frame in both
// directions.
TEST_F(SignsTest, SilenceCutsSoundAtOnceFadesTheMusicAndBringsBothBack) {
    Cockpit().show_silence(true);
    Pass();
    EXPECT_EQ(ScaleSoundVolume(10000), 0) << "sound effects cut at once";
    Pass(31);
    EXPECT_EQ(GetMusicVolume(), 5000) << "half a second";
    Pass(32);
    EXPECT_EQ(GetMusicVolume(), 0);

    Cockpit().show_silence(false);
    // The test holds the mute while the music returns. The later null from current_sound_mute
    // therefore shows that the mute was withdrawn, not merely that its last owner had gone.
    const std::shared_ptr<Interface::sound_mute_t> mute = Interface::current_sound_mute();
    ASSERT_NE(mute, nullptr);
    Pass();
    EXPECT_EQ(ScaleSoundVolume(10000), 10000);
    Pass(31);
    EXPECT_EQ(GetMusicVolume(), 5000);
    Pass(32);
    EXPECT_EQ(GetMusicVolume(), 10000);
    EXPECT_EQ(Interface::current_sound_mute(), nullptr) << "the mute left with the music back";
    EXPECT_FALSE(UpdateVolumeLimits().music_limited || UpdateVolumeLimits().sound_limited);
}

// With the music window and the sound layer behind the shell: the volume the
// silence sends is the one the music plays at, and the mute gives the music
// back when its scene goes before the music came back.
class SilenceMusicTest : public SignsTest {
protected:
    void SetUp() override {
        SignsTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(bgm_create_window());
        sound::register_shell_sound();
    }
    // The scene goes while the music window and the shell's sound are still there, because a mute
    // that dies early gives the music back through them. The base class then resets the two
    // pointers again, which does nothing on empty ones.
    void TearDown() override {
        implement_.reset();
        core_.reset();
        sound::unregister_shell_sound();
        bgm_destroy_window();
        SignsTest::TearDown();
    }
};

TEST_F(SilenceMusicTest, TheMusicPlaysAtTheVolumeSentAndIsGivenBackWithTheScene) {
    Cockpit().show_silence(true);
    Pass(32);
    EXPECT_EQ(app::shell_sound().music_volume(), 5000) << "half a second";
    Pass(32);
    EXPECT_EQ(app::shell_sound().music_volume(), 0);
    // The music is silent at this point and no further frame runs, so the full volume read below
    // can come only from the mute's end.
    implement_.reset();
    core_.reset();
    EXPECT_EQ(Interface::current_sound_mute(), nullptr);
    EXPECT_EQ(app::shell_sound().music_volume(), 10000);
    EXPECT_FALSE(UpdateVolumeLimits().music_limited || UpdateVolumeLimits().sound_limited);
}

TEST_F(SignsTest, SilenceArmedAgainWhileTheMusicComesBackReusesTheMute) {
    Cockpit().show_silence(true);
    Pass(64);
    Cockpit().show_silence(false);
    // Sixteen frames bring the level back to 16/64 = 0.25. Arming the silence again must go on
    // from there, giving 0.234375 after one frame, with no jump to full or to nothing.
    Pass(16);
    const std::shared_ptr<Interface::sound_mute_t> mute = Interface::current_sound_mute();
    ASSERT_NE(mute, nullptr);
    EXPECT_DOUBLE_EQ(mute->music_limit().level, 0.25);
    Cockpit().show_silence(true);
    Pass();
    EXPECT_EQ(Interface::current_sound_mute(), mute);
    EXPECT_DOUBLE_EQ(mute->music_limit().level, 0.25 - kFrame) << "down again from there";
    EXPECT_EQ(mute->sound_limit().level, 0.0);
}

TEST_F(SignsTest, TheFadeOutListTakesATenthOfTheLoudnessATickAndDropsStoppedSounds) {
    std::vector<held_sound_t> sounds = PlayAlarm();
    std::vector<held_sound_t> stopped = PlayAlarm();
    ASSERT_EQ(sounds.size(), 1u);
    // This raw pointer may be read only while the fade-out list still keeps the sound, so it is
    // last used before the eleventh tick.
    DSSound* fading = sounds.front().get();
    stopped.front().get()->Stop();
    sounds.push_back(stopped.front());
    Interface::fade_out_sounds(sounds);
    // Handing sounds over empties the caller's vector. The stopped sound is still counted below
    // because it is dropped at a tick, not at the handover.
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(Listed(kAlarmBytes), 2u);

    Advance(100);
    EXPECT_EQ(Listed(kAlarmBytes), 1u) << "the stopped one goes at the first tick";
    // 0.9 of full loudness: trunc(3320 log10 0.9).
    EXPECT_EQ(fading->volume(), -151);
    EXPECT_EQ(VolumeOf(fading), -151);
    // The tenth step leaves 0.2 % of the loudness (truncation toward zero),
    // the eleventh nothing.
    Advance(900);
    EXPECT_EQ(Listed(kAlarmBytes), 1u);
    // 0.002 of the loudness gives 3320 log10 0.002, about -8960, so the bound of -8000 leaves room
    // for rounding in the ten subtractions.
    EXPECT_LT(fading->volume(), -8000);
    Advance(100);
    EXPECT_EQ(Listed(kAlarmBytes), 0u);
    EXPECT_EQ(Interface::fade_out_timer(), 0u);
}

TEST_F(SignsTest, WhileTheProgramQuitsHandedSoundsAreReleasedAtOnce) {
    std::vector<held_sound_t> sounds = PlayAlarm();
    app::main_window_state().quitting = true;
    // With the quitting flag up, the sounds are not put in a group and no timer is started, so
    // nothing is left that would need a later tick.
    Interface::fade_out_sounds(sounds);
    EXPECT_EQ(Listed(kAlarmBytes), 0u);
    EXPECT_EQ(Interface::fade_out_group_count(), 0u);
    EXPECT_EQ(Interface::fade_out_timer(), 0u);
}

}  // namespace
