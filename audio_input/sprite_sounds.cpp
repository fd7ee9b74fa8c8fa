// Sprite sound items over the sound device.
#include "audio_input/sprite_sounds.h"

#include <memory>
#include <string>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "graphics/sprites/sprite_file.h"
#include "vlib/path_table.h"

namespace {

// Volume control and software mixing.
constexpr sound::Dword kSpriteSoundFlags = 0x88;

class SpriteSoundBuffer : public SpriteSound {
public:
    explicit SpriteSoundBuffer(DSSound* sound) : sound_(sound) {}
    ~SpriteSoundBuffer() override {
        std::lock_guard lock(SoundLock());
        // The device's shut-down destroys every sound it still lists.
        for (DSSound* listed : DirectSound::GetSoundList()) {
            if (listed == sound_) {
                sound_->Release();
                break;
            }
        }
    }

    // The sound-effect volume, as an attenuation in hundredths of a decibel
    // (unchanged values are not sent again), then one play from the current
    // position.
    void Play() override {
        std::lock_guard lock(SoundLock());
        if (!IsListed()) return;
        const int level = ScaleSoundVolume(effective_volumes().sound);
        sound_->SetVolume(level - 10000);
        sound_->Play(0);
    }

private:
    bool IsListed() const {
        for (DSSound* listed : DirectSound::GetSoundList()) {
            if (listed == sound_) return true;
        }
        return false;
    }

    DSSound* sound_;
};

// Each "(name)" item becomes a buffer of the sound-effects folder.
class SpriteSoundsOfTheDevice final : public SpriteSoundSource {
public:
    std::shared_ptr<SpriteSound> CreateSound(std::string_view name) override {
        DirectSound* device = DirectSound::instance();
        if (device == nullptr) return nullptr;
        const std::string path = CPathTable::Get(path_category::kSound, std::string(name).c_str());
        DSSound* created = nullptr;
        if (device->CreateWaveBuffer(path.c_str(), &created, kSpriteSoundFlags, 0, 1.0f) < 0 ||
            created == nullptr) {
            return nullptr;
        }
        return std::make_shared<SpriteSoundBuffer>(created);
    }
};

SpriteSoundsOfTheDevice g_sprite_sounds;

}  // namespace

void InstallSpriteSounds() {
    SetSpriteSoundSource(&g_sprite_sounds);
}

void RemoveSpriteSounds() {
    SetSpriteSoundSource(nullptr);
}
