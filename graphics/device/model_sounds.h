// The sounds of animation sound keys. The sound layer lies above the model
// layer, so the program's start-up registers it here; until then no sound is
// made and sound keys go to the event callback.
#pragma once

#include "core/seam.h"

namespace graphics {

class model_sounds_i {
public:
    virtual ~model_sounds_i() = default;
    // A sound buffer of the file (loaded with the flags of an effect sound),
    // with one reference; null when it cannot be made.
    virtual void* create_sound(const char* path) = 0;
    // Plays the sound from where it is.
    virtual void play_sound(void* sound) = 0;
    virtual void add_sound_reference(void* sound) = 0;
    virtual void release_sound(void* sound) = 0;
};

// Registers the sound layer (it must outlive its registration); null
// unregisters it.
void set_model_sounds(model_sounds_i* sounds);
model_sounds_i* model_sounds();
const vessik::core::seam_base_t& model_sounds_seam();

}  // namespace graphics
