// What the shell asks of the sound layer, which lives above it: the system
// sounds of the menu commands, stopping and restarting sounds when the window
// loses and regains activation, pausing the music, and the master volume and
// music cap that a disguise window silences and puts back. The sound layer
// registers its implementation at start-up; until then nothing sounds and the
// volumes read as full.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "platform/win/window.h"

namespace app {

class shell_sound_i {
public:
    virtual ~shell_sound_i() = default;

    // Plays a named system sound ("se001" …) once.
    virtual void play_system_sound(const char* name) = 0;
    // Stops the looping sounds and the voices.
    virtual void stop_all_sounds() = 0;
    // Starts the looping sounds again after the window regained activation.
    virtual void restart_looping_sounds() = 0;
    virtual void pause_music(bool paused) = 0;

    // Volumes in hundredths of a decibel: -10000 silent, 0 full.
    virtual std::int32_t master_volume() = 0;
    virtual void set_master_volume(std::int32_t volume) = 0;
    // The cap on the music's volume and the music's current volume.
    virtual std::int32_t music_limit() = 0;
    virtual void set_music_limit(std::int32_t volume) = 0;
    virtual std::int32_t music_volume() = 0;
    // The hidden window that owns the music thread's messages (null without).
    virtual win::Hwnd music_window() = 0;
};

// Registers the sound layer's implementation (null empties the seam).
void set_shell_sound(shell_sound_i* sound);
// The registered implementation, else one that does nothing.
shell_sound_i& shell_sound();
const vessik::core::seam_base_t& shell_sound_seam();

}  // namespace app
