// Model sound keys over the sound device.
#include "audio_input/model_sounds_player.h"

#include <algorithm>

#include "audio_input/direct_sound.h"
#include "graphics/device/model_sounds.h"

namespace {

// Software mixing, as every effect sound of a model.
constexpr sound::Dword kModelSoundFlags = 0x80;

// The device's shut-down destroys every sound it still lists, so a sound is
// touched only while it is listed.
bool Listed(DSSound* sound) {
    const std::list<DSSound*>& sounds = DirectSound::GetSoundList();
    return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
}

class ModelSoundsOfTheDevice final : public graphics::model_sounds_i {
public:
    void* create_sound(const char* path) override {
        DirectSound* device = DirectSound::instance();
        if (device == nullptr || path == nullptr) return nullptr;
        DSSound* created = nullptr;
        if (device->CreateWaveBuffer(path, &created, kModelSoundFlags, 0, 1.0f) < 0) return nullptr;
        return created;
    }
    void play_sound(void* sound) override {
        std::lock_guard lock(SoundLock());
        if (Listed(static_cast<DSSound*>(sound))) static_cast<DSSound*>(sound)->Play(0);
    }
    void add_sound_reference(void* sound) override {
        std::lock_guard lock(SoundLock());
        if (Listed(static_cast<DSSound*>(sound))) static_cast<DSSound*>(sound)->AddRef();
    }
    void release_sound(void* sound) override {
        std::lock_guard lock(SoundLock());
        if (Listed(static_cast<DSSound*>(sound))) static_cast<DSSound*>(sound)->Release();
    }
};

ModelSoundsOfTheDevice g_model_sounds;

}  // namespace

void InstallModelSounds() {
    graphics::set_model_sounds(&g_model_sounds);
}

void RemoveModelSounds() {
    graphics::set_model_sounds(nullptr);
}
