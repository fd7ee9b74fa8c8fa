// The sound layer's side of the shell's sound seam: system sounds by name,
// stopping and restarting sounds around a pause, the music's pause, cap and
// volume, and the master volume.
#pragma once

namespace sound {

// Registers the sound layer with the shell (start-up) and takes it out again
// (shut-down).
void register_shell_sound();
void unregister_shell_sound();

}  // namespace sound
