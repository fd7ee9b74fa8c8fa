#include "audio_input/shell_sound_player.h"

#include "app/shell_sound.h"
#include "audio_input/direct_sound.h"
#include "audio_input/looping_sounds.h"
#include "audio_input/music_stream.h"
#include "audio_input/scenario_voices.h"
#include "audio_input/sound_by_name.h"

namespace sound {
namespace {

class shell_sound_player_t final : public app::shell_sound_i {
public:
    // A sound effect at the sound-effect volume.
    void play_system_sound(const char* name) override { PlaySoundByName(name); }
    // The sound cache holds decoded sound data only: the sounds played from
    // it end by themselves, so the looping sounds and the voices are what is
    // left to stop.
    void stop_all_sounds() override {
        StopLoopingSounds();
        StopAllVoices();
    }
    void restart_looping_sounds() override { RestartLoopingSounds(); }
    void pause_music(bool paused) override { bgm_pause(paused ? 1 : 0); }
    std::int32_t master_volume() override { return GetMasterVolume(); }
    void set_master_volume(std::int32_t volume) override { SetMasterVolume(volume); }
    std::int32_t music_limit() override { return bgm_cap(); }
    void set_music_limit(std::int32_t volume) override { bgm_set_cap(volume); }
    std::int32_t music_volume() override { return bgm_volume(); }
    win::Hwnd music_window() override { return bgm_window(); }
};

shell_sound_player_t player;

}  // namespace

void register_shell_sound() {
    app::set_shell_sound(&player);
}

void unregister_shell_sound() {
    app::set_shell_sound(nullptr);
}

}  // namespace sound
