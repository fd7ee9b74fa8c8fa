/*
 * Keeps the current sound implementation behind a seam whose fallback is a do-nothing object, so
 * callers of `shell_sound` can use the result without a null check.
 */
#include "app/shell_sound.h"

namespace app {
namespace {

// A program without sound: nothing plays and every volume reads as full.
class silent_sound_t final : public shell_sound_i {
public:
    void play_system_sound(const char*) override {}
    void stop_all_sounds() override {}
    void restart_looping_sounds() override {}
    void pause_music(bool) override {}
    std::int32_t master_volume() override { return 0; }
    void set_master_volume(std::int32_t) override {}
    std::int32_t music_limit() override { return 0; }
    void set_music_limit(std::int32_t) override {}
    std::int32_t music_volume() override { return 0; }
    win::Hwnd music_window() override { return nullptr; }
};

// Defined ahead of the seam, which takes its address as the fallback.
silent_sound_t silent_sound;
vessik::core::seam_t<shell_sound_i> sound_seam{"shell sound", &silent_sound};

}  // namespace

void set_shell_sound(shell_sound_i* sound) {
    sound_seam.set(sound);
}

shell_sound_i& shell_sound() {
    // The dereference relies on that fallback while nothing is registered.
    return *sound_seam.get();
}

const vessik::core::seam_base_t& shell_sound_seam() {
    return sound_seam;
}

}  // namespace app
