// A sound the scenario holds one reference of, with the number it was made
// with: the device destroys every sound when it shuts down or restarts, and
// a held sound it no longer lists is then left alone.
#pragma once

#include <cstdint>

class DSSound;

struct held_sound_t {
    DSSound* sound = nullptr;
    std::uint32_t number = 0;

    static held_sound_t Hold(DSSound* sound);
    // The sound while the device still lists it, else null.
    DSSound* get() const;
    // Stops and releases the sound when it still lives; empties the holder.
    void Drop();
};
