// Sound effects on named channels.
#include "scenario/channel_sounds.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/sound_by_name.h"
#include "scenario/scenario_host.h"
#include "vlib/path_table.h"

namespace {

// Plays sound effects and keeps a record of each looping one, so that loops can be stopped
// together or started anew from their file, channel and volume. One-shot sounds get no record:
// _playsound hands them to PlayAndRelease, and _stopsound can find them only by channel name in
// the DirectSound list.
std::vector<channel_sound_t> g_channel_sounds;

}  // namespace

std::vector<channel_sound_t>& channel_sounds() {
    return g_channel_sounds;
}

DSSound* FindCachedSound(const char* name) {
    if (name == nullptr) return nullptr;
    std::lock_guard lock(SoundLock());
    for (DSSound* sound : DirectSound::GetSoundList())
        if (sound->name() != nullptr && std::strcmp(sound->name(), name) == 0) return sound;
    return nullptr;
}

void SetMasterSoundLevel(std::int32_t level) {
    SetMasterVolume(level);
}

void _playsound(const char* file, const char* channel, int volume, int loop) {
    const std::int32_t effects = ScaleSoundVolume(effective_volumes().sound);
    if (effects == 0 || file == nullptr) return;
    const bool named = channel != nullptr && channel[0] != '\0';
    // Runs before the replay check below, so a one-shot on a channel ends the channel's loop
    // during a replay even though it isn't played itself.
    if (named && FindCachedSound(channel) != nullptr) _stopsound(channel);
    if (loop < 0) loop = named ? 1 : 0;
    if (replay_state().replaying && loop != 1) return;
    DirectSound* device = DirectSound::instance();
    if (device == nullptr) return;
    DSSound* sound = nullptr;
    if (device->CreateWaveBuffer(CPathTable::Get(path_category::kSound, file), &sound,
                                 sound::kCapsCtrlVolume, /*size=*/0, /*gain=*/1.0f) < 0 ||
        sound == nullptr)
        return;
    sound->tag = sound::kKindEffect;
    sound->percent = volume;
    if (named) sound->SetName(channel);
    // A volume above 100 % plays at full level, which is all a buffer takes.
    const std::int64_t attenuation = std::int64_t{volume} * effects / 100 - 10000;
    sound->SetVolume(static_cast<sound::Long>(std::clamp<std::int64_t>(attenuation, -10000, 0)));
    if (loop != 1) {
        sound->PlayAndRelease();
        return;
    }
    sound->Play(sound::kPlayLooping);
    g_channel_sounds.push_back({volume, 1, named ? channel : "", file, held_sound_t::Hold(sound)});
}

void _stopsound(const char* channel) {
    if (channel == nullptr || channel[0] == '\0') {
        StopChannelSounds();
        return;
    }
    DSSound* sound = FindCachedSound(channel);
    if (sound == nullptr) return;
    // The record is matched by pointer and goes before Release, so the list doesn't keep a sound
    // this call has given up. A one-shot has no record, and nothing is erased.
    std::erase_if(g_channel_sounds,
                  [sound](const channel_sound_t& record) { return record.sound.sound == sound; });
    std::lock_guard lock(SoundLock());
    sound->Stop();
    sound->Release();
}

void StopChannelSounds() {
    for (channel_sound_t& record : g_channel_sounds) record.sound.Drop();
    g_channel_sounds.clear();
}

void RestartChannelSounds() {
    // Copied because StopChannelSounds empties the list and _playsound appends to it during the
    // loop.
    const std::vector<channel_sound_t> recorded = g_channel_sounds;
    StopChannelSounds();
    for (const channel_sound_t& record : recorded)
        _playsound(record.file.c_str(), record.channel.c_str(), record.volume, /*loop=*/1);
}
