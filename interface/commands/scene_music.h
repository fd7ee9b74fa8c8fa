// The music of the scene the battle plays in. The battle's presentation
// fades and stops the floor's music around scenes of their own and brings
// it back after a time stop; the music belongs to the scenario player above
// the interface, which the start-up registers here. Without one the music
// commands do nothing.
#pragma once

#include <cstdint>

#include "core/driver.h"

namespace vessik::Interface {

class interface_t;

class scene_music_i {
public:
    virtual ~scene_music_i() = default;
    // The music now playing (the scenario's music number), 0 for none.
    virtual std::int32_t playing() = 0;
    // Plays music `number` in the music window's play `mode` at `volume`
    // percent of the music volume.
    virtual void play(std::int32_t number, std::int32_t mode, std::int32_t volume) = 0;
    virtual void stop() = 0;
    // Fades to `volume` percent over `seconds`.
    virtual void fade(std::int32_t volume, double seconds) = 0;
};

void set_scene_music(scene_music_i* music);
scene_music_i* scene_music();

// The modes of the music command.
enum class music_mode_t : std::int32_t {
    // Remembers the playing music in the expedition's record (when one
    // plays) and fades the music out over 0.3 s.
    remember_and_fade = 0,
    stop = 1,
    // Stops the music and plays the remembered one again, when there is one.
    restore = 2,
};

// Runs the mode when the command runs (any other value does nothing).
void run_music_mode(std::int32_t mode);
driver::node_ptr music_command(interface_t& ui, std::int32_t mode);

}  // namespace vessik::Interface
