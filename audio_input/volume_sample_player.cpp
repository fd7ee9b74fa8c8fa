/*
 * Keeps playing sounds in step with the channel levels and plays the samples heard while a level
 * is being set. Each VolumeSamplePlayer owns one looping sample, but its update walks the shared
 * sound list and adjusts every sound tagged with its kind. One long-lived object holds three such
 * players and a separate speaker sample, and passes the shell's calls on by channel. It has to be
 * registered before the shell can reach it, and unregistering releases its sounds first.
 */
#include "audio_input/volume_sample_player.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "app/settings_values.h"
#include "app/volume_sample.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "vlib/path_table.h"

namespace sound {
namespace {

// The attenuation of a sound at channel `level`, scaled by the sound's own
// share when it was played below full.
Long SoundAttenuation(const DSSound& sound, std::int32_t level) {
    // Full level 10000 gives 0, and 7000 gives -3000.
    const Long attenuation = level - 10000;
    // A share of 0 or of 100 and more leaves the channel's attenuation as it is; 50 converts it
    // with the factor 0.5.
    if (sound.percent > 0 && sound.percent < 100)
        return attenuation_to_level(attenuation, sound.percent / 100.0);
    return attenuation;
}

}  // namespace

std::int32_t channel_level(VolumeSetting channel) {
    const EffectiveVolumes& levels = effective_volumes();
    switch (channel) {
        case VolumeSetting::kSound:
            return levels.sound;
        case VolumeSetting::kVoice:
            return levels.voice;
        case VolumeSetting::kBackVoice:
            return levels.back;
    }
    // A channel outside the three cases counts as level 0, which becomes the attenuation -10000.
    return 0;
}

VolumeSamplePlayer::VolumeSamplePlayer(const VolumeSampleInfo& info)
    : kind_(info.kind),
      sample_(info.sample),
      channel_(info.volume),
      voice_power_(info.voice_power) {}

VolumeSamplePlayer::~VolumeSamplePlayer() {
    Release();
}

// Clearing the pointer makes a second call harmless, so Start, Stop and the destructor can all
// call this without checking.
void VolumeSamplePlayer::Release() {
    if (sound_ != nullptr) {
        sound_->Stop();
        sound_->Release();
    }
    sound_ = nullptr;
}

void VolumeSamplePlayer::Start() {
    const float factor = voice_power_ && settings_values().VoicePower != 0 ? kVoicePowerGain : 1.0f;
    // The gain is given to the sound when it is created, so a changed voice-power setting means
    // dropping the old sound and creating a new one below.
    if (factor != factor_) {
        Release();
        factor_ = factor;
    }
    DirectSound* device = DirectSound::instance();
    if (sound_ == nullptr && !sample_.empty() && device != nullptr) {
        const std::string path = CPathTable::Get(
            kind_ == kKindVoice ? path_category::kVoice : path_category::kSound, sample_.c_str());
        DSSound* created = nullptr;
        // A negative result is a failure. The pointer then stays null, and the next Start tries
        // again.
        if (device->CreateWaveBuffer(path.c_str(), &created, kCapsCtrlVolume, 0, factor_) >= 0) {
            sound_ = created;
            // UpdateVolume finds the sample by this tag like any other sound, so without it the
            // sample would not follow its slider.
            sound_->tag = kind_;
            sound_->Play(kPlayLooping);
            playing_ = true;
        }
    }
    // Runs even when no sample could be created, because other sounds of this kind still have to
    // take the level.
    UpdateVolume();
}

void VolumeSamplePlayer::Stop() {
    Release();
    playing_ = false;
    UpdateVolume();
}

void VolumeSamplePlayer::UpdateVolume() {
    if (DirectSound::instance() == nullptr) return;
    const std::int32_t level = channel_level(channel_);
    // The lock is held for the whole walk so that the list stays unchanged while volumes are set.
    std::lock_guard lock(SoundLock());
    for (DSSound* sound : DirectSound::GetSoundList()) {
        if (sound->tag != kind_) continue;
        // The cap matters when a level above 10000 would give a value over the maximum. Sounds
        // already at the wanted volume are left alone.
        const Long attenuation = std::min<Long>(SoundAttenuation(*sound, level), kVolumeMax);
        if (attenuation != sound->volume()) sound->SetVolume(attenuation);
    }
}

namespace {

class volume_sample_players_t final : public app::volume_sample_i {
public:
    bool sound_running() override { return DirectSound::instance() != nullptr; }
    void start_sample(app::sample_channel_t channel) override { player(channel).Start(); }
    void stop_sample(app::sample_channel_t channel) override { player(channel).Stop(); }
    void update_sample_volume(app::sample_channel_t channel) override {
        player(channel).UpdateVolume();
    }
    void play_voice_sample(float factor) override {
        DirectSound* device = DirectSound::instance();
        if (device == nullptr) return;
        const std::string path = CPathTable::Get(path_category::kVoice, volume_samples[1].sample);
        // The level is handed over as an attenuation, so 8000 becomes -2000.
        CreateSoundByName(path.c_str(), channel_level(VolumeSetting::kVoice) - 10000,
                          kCapsCtrlVolume, factor);
    }
    bool start_speaker_sample(const std::string& voice, float factor) override {
        // The earlier sample goes first, even if the new one cannot start, so after a false result
        // no speaker sample is left playing.
        stop_speaker_sample();
        DirectSound* device = DirectSound::instance();
        if (device == nullptr || voice.empty()) return false;
        const std::string path = CPathTable::Get(path_category::kVoice, voice.c_str());
        DSSound* created = nullptr;
        if (device->CreateWaveBuffer(path.c_str(), &created, kCapsCtrlVolume, 0, factor) < 0)
            return false;
        speaker_sample_ = created;
        speaker_sample_->tag = kKindVoice;
        // The remembered percentage is applied before playback begins, so the sample does not
        // start at a wrong volume.
        set_speaker_sample_percent(speaker_percent_);
        speaker_sample_->Play(kPlayLooping);
        return true;
    }
    void set_speaker_sample_percent(int percent) override {
        // Stored even while nothing plays, so that the next speaker sample starts with it.
        speaker_percent_ = percent;
        if (speaker_sample_ == nullptr) return;
        Long attenuation = channel_level(VolumeSetting::kVoice) - 10000;
        if (percent < 100) attenuation = attenuation_to_level(attenuation, percent / 100.0);
        std::lock_guard lock(SoundLock());
        speaker_sample_->SetVolume(std::min<Long>(attenuation, kVolumeMax));
    }
    void stop_speaker_sample() override {
        if (speaker_sample_ == nullptr) return;
        speaker_sample_->Stop();
        speaker_sample_->Release();
        speaker_sample_ = nullptr;
    }
    void release() {
        for (auto& p : players_) p.Stop();
        stop_speaker_sample();
    }

private:
    VolumeSamplePlayer& player(app::sample_channel_t channel) {
        // The channel's numeric value is the index, so it must be 0 to 2 and follow the order of
        // volume_samples.
        return players_[static_cast<std::size_t>(channel)];
    }
    DSSound* speaker_sample_ = nullptr;
    int speaker_percent_ = 100;
    std::array<VolumeSamplePlayer, 3> players_{VolumeSamplePlayer(volume_samples[0]),
                                               VolumeSamplePlayer(volume_samples[1]),
                                               VolumeSamplePlayer(volume_samples[2])};
};

volume_sample_players_t& players() {
    static volume_sample_players_t instance;
    return instance;
}

}  // namespace

void register_volume_samples() {
    app::set_volume_sample(&players());
}

void unregister_volume_samples() {
    // The instance is static and lives until the program ends, so its sounds are released
    // explicitly here instead of by its destructor.
    players().release();
    app::set_volume_sample(nullptr);
}

}  // namespace sound
