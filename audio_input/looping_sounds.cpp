#include "audio_input/looping_sounds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

#include "audio_input/direct_sound.h"

namespace sound {
namespace {

// A listed sound with its number, which tells it from a later sound at the
// same address.
struct looping_entry_t {
    DSSound* sound;
    std::uint32_t number;
};

std::list<looping_entry_t>& looping_sounds() {
    static std::list<looping_entry_t> sounds;
    return sounds;
}

// The device release destroys every sound whatever its count, so an entry is
// used only while the device still lists it; the others are dropped.
void DropDestroyedSounds() {
    const std::list<DSSound*>& live = DirectSound::GetSoundList();
    looping_sounds().remove_if([&live](const looping_entry_t& entry) {
        const auto found = std::find(live.begin(), live.end(), entry.sound);
        return found == live.end() || (*found)->number() != entry.number;
    });
}

std::list<looping_entry_t>::iterator Find(DSSound* sound) {
    std::list<looping_entry_t>& sounds = looping_sounds();
    return std::find_if(sounds.begin(), sounds.end(),
                        [sound](const looping_entry_t& entry) { return entry.sound == sound; });
}

}  // namespace

void AddLoopingSound(DSSound* sound) {
    if (sound == nullptr) return;
    std::lock_guard lock(SoundLock());
    DropDestroyedSounds();
    if (Find(sound) == looping_sounds().end()) {
        sound->AddRef();
        looping_sounds().push_back({sound, sound->number()});
    }
    sound->Play(kPlayLooping);
}

void RemoveLoopingSound(DSSound* sound) {
    std::lock_guard lock(SoundLock());
    DropDestroyedSounds();
    const auto found = Find(sound);
    if (found == looping_sounds().end()) return;
    looping_sounds().erase(found);
    sound->Stop();
    sound->Release();
}

std::size_t looping_sound_count() {
    std::lock_guard lock(SoundLock());
    DropDestroyedSounds();
    return looping_sounds().size();
}

void StopLoopingSounds() {
    std::lock_guard lock(SoundLock());
    DropDestroyedSounds();
    for (const looping_entry_t& entry : looping_sounds()) entry.sound->Stop();
}

void RestartLoopingSounds() {
    std::lock_guard lock(SoundLock());
    DropDestroyedSounds();
    for (const looping_entry_t& entry : looping_sounds()) entry.sound->Play(kPlayLooping);
}

}  // namespace sound
