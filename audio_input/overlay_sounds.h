// The sound layer's player of the debug overlay's confirmations.
#pragma once

namespace sound {

// Registers (and unregisters) the player with the debug overlay; the sound
// device must be running while it is registered.
void register_overlay_sound_player();
void unregister_overlay_sound_player();

}  // namespace sound
