// The master volume over the device's volume cap, the looping sounds, and the
// shell's sound seam as the disguise and the window's activation use it.
#include <chrono>
#include <thread>

#include "app/disguise.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "audio_fixture.h"
#include "audio_input/looping_sounds.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/shell_sound_player.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeWave;
using sound::Long;

const sound::WaveFormat kStereo16{sound::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};

class ShellSoundTest : public AudioTest {
protected:
    // The seam is registered on top of the base fixture's set-up, and TearDown removes it before
    // the base part is taken down.
    void SetUp() override {
        AudioTest::SetUp();
        sound::register_shell_sound();
    }
    void TearDown() override {
        app::reset_disguise_for_testing();
        reset_settings_values_for_testing();
        sound::unregister_shell_sound();
        bgm_stop();
        // The cap is shared state that outlasts a test. One that stops half-way through a disguise
        // would leave it at 0, so it goes back to 10000 here.
        bgm_set_cap(10000);
        AudioTest::TearDown();
    }

    static DSSound* Create() {
        std::vector<std::uint8_t> data(4000, 0x11);
        DSSound* created = nullptr;
        // An ASSERT can't be used in a function that returns a value, so a failure is recorded
        // here and the caller gets whatever CreateBuffer left in the pointer, null at the start.
        EXPECT_GE(DirectSound::instance()->CreateBuffer(&created, sound::kCapsCtrlVolume,
                                                        &kStereo16, data.data(), 4000),
                  0);
        return created;
    }
    static Long BufferVolume(DSSound* s) {
        // 1 lies outside the attenuation range of -10000 to 0, so a GetVolume that writes nothing
        // can't pass for a real volume.
        Long volume = 1;
        s->buffer()->GetVolume(&volume);
        return volume;
    }
    static bool Playing(DSSound* s) { return (s->GetStatus() & sound::kStatusPlaying) != 0; }
};

// The buffer gets the lower of the sound's own volume and the master's, while the own volume is
// remembered. With the master at -3000, both -2000 and the untouched 0 come out as -3000; with the
// master back at 0 each own value shows again.
TEST_F(ShellSoundTest, MasterVolumeCapsEveryListedSoundAndComesBack) {
    DSSound* quiet = Create();
    DSSound* full = Create();
    quiet->SetVolume(-2000);
    SetMasterVolume(-3000);
    EXPECT_EQ(GetMasterVolume(), -3000);
    EXPECT_EQ(BufferVolume(quiet), -3000);
    EXPECT_EQ(BufferVolume(full), -3000);
    // A volume set under the master stays under it.
    full->SetVolume(-500);
    EXPECT_EQ(BufferVolume(full), -3000);

    SetMasterVolume(-10000);
    // A sound created while the master is at the bottom starts silent too, yet the -700 set on it
    // is kept and appears once the master rises.
    DSSound* made_in_silence = Create();
    made_in_silence->SetVolume(-700);
    EXPECT_EQ(BufferVolume(made_in_silence), -10000);

    SetMasterVolume(0);
    EXPECT_EQ(BufferVolume(quiet), -2000);
    EXPECT_EQ(BufferVolume(full), -500);
    EXPECT_EQ(BufferVolume(made_in_silence), -700);
}

TEST_F(ShellSoundTest, WithoutADeviceTheMasterIsOnlyKept) {
    DirectSound::Shutdown();
    SetMasterVolume(-10000);
    EXPECT_EQ(GetMasterVolume(), -10000);
    EXPECT_EQ(app::shell_sound().master_volume(), -10000);
    SetMasterVolume(0);
    EXPECT_EQ(GetMasterVolume(), 0);
}

TEST_F(ShellSoundTest, ADisguiseOverPlayingMusicSilencesAndPausesItUntilItCloses) {
    WriteFile("music\\piece.wav", MakeWave(std::vector<std::uint8_t>(40000, 0x20)));
    ASSERT_TRUE(bgm_create_window());
    bgm_send(sound::kBgmPlay, /*mode=*/1, reinterpret_cast<std::intptr_t>("music\\piece.wav"));
    // The music need not be running when bgm_send returns, so the test polls for it, for ten
    // seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bgm_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DSSound* music = bgm_sound();
    ASSERT_NE(music, nullptr);
    // A master other than 0 lets the checks after End tell a restored volume from one reset to
    // full.
    SetMasterVolume(-500);

    ASSERT_TRUE(app::ToggleDisguise());
    EXPECT_EQ(GetMasterVolume(), -10000);
    // The disguise acts on three things at once: the master volume, the music's cap and its pause
    // state. End has to undo each of them, which the same reads below confirm.
    EXPECT_EQ(bgm_cap(), 0);
    EXPECT_EQ(bgm_paused(), 1);
    EXPECT_FALSE(Playing(music));
    EXPECT_EQ(BufferVolume(music), -10000);

    ASSERT_TRUE(app::active_disguise()->End());
    EXPECT_EQ(GetMasterVolume(), -500);
    EXPECT_EQ(bgm_cap(), 10000);
    EXPECT_EQ(bgm_paused(), 0);
    EXPECT_TRUE(Playing(music));
    EXPECT_EQ(BufferVolume(music), -500);
}

TEST_F(ShellSoundTest, PausingStopsLoopingSoundsAndVoicesAndResumingRestartsTheLoops) {
    DSSound* loop = Create();
    sound::AddLoopingSound(loop);
    loop->Release();  // the list holds it now
    DSSound* voice = Create();
    voice->Play(0);
    // The voice is handed to the list, and stop_all_sounds disposes of it. The looping sound is
    // only stopped and stays listed, which is why it alone can be restarted.
    scenario_voices().voices.push_back(voice);
    ASSERT_TRUE(Playing(loop));

    app::shell_sound().stop_all_sounds();
    EXPECT_FALSE(Playing(loop));
    EXPECT_TRUE(scenario_voices().voices.empty());
    app::shell_sound().restart_looping_sounds();
    EXPECT_TRUE(Playing(loop));
    EXPECT_NE(loop->GetStatus() & sound::kStatusLooping, 0u);

    // The device's release destroys the sound; the list lets go of it.
    DirectSound::Shutdown();
    EXPECT_EQ(sound::looping_sound_count(), 0u);
    // With the list empty this must do nothing; a pointer left in it would now lead to a destroyed
    // sound.
    app::shell_sound().restart_looping_sounds();
}

TEST_F(ShellSoundTest, SystemSoundsPlayFromTheSoundCategory) {
    WriteFile("sound\\se005.wav", MakeWave(std::vector<std::uint8_t>(400, 0x20)));
    const std::size_t before = DirectSound::GetSoundList().size();
    // The bare name is enough: the folder and the extension are added on the way, giving
    // sound\se005.wav, while the cache is asked by the bare name.
    app::shell_sound().play_system_sound("se005");
    EXPECT_EQ(DirectSound::GetSoundList().size(), before + 1);
    EXPECT_TRUE(sound::buffer_cache_has("se005"));
    app::shell_sound().play_system_sound("missing");  // nothing plays, nothing breaks
    EXPECT_EQ(DirectSound::GetSoundList().size(), before + 1);
}

}  // namespace
