// Held sounds.
#include "audio_input/held_sound.h"

#include <mutex>

#include "audio_input/direct_sound.h"

// Takes over the caller's reference; AddRef is not called.
held_sound_t held_sound_t::Hold(DSSound* sound) {
    return {sound, sound != nullptr ? sound->number() : 0};
}

DSSound* held_sound_t::get() const {
    if (sound == nullptr) return nullptr;
    std::lock_guard lock(SoundLock());
    // Compares addresses before reading a number, so a dead `sound` is never dereferenced.
    for (DSSound* listed : DirectSound::GetSoundList())
        if (listed == sound && listed->number() == number) return sound;
    return nullptr;
}

void held_sound_t::Drop() {
    // Held across get() and the calls, so the sound cannot vanish in between.
    std::lock_guard lock(SoundLock());
    if (DSSound* live = get()) {
        live->Stop();
        live->Release();
    }
    *this = {};
}
