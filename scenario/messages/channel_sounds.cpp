// Sound effects on named channels.
#include "scenario/messages/channel_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/sound_by_name.h"
#include "core/log.h"
#include "scenario/player/scenario_host.h"
#include "vlib/path_table.h"

namespace {

// Starts, fades and stops the scenario's sound effects. _playsound makes a device sound at the
// effect level, lets a one-shot go at once and records a looping one here with its reference. A
// channel is the name set on the device's sound, so playing, fading and stopping on a channel all
// find it through FindCachedSound. Stopping without a channel works from these records instead,
// and a restart plays them again.
std::vector<channel_sound_t> g_channel_sounds;

// Percent of the sound-effect level as an attenuation; above 100 % a
// buffer plays at full level, which is all it takes.
sound::Long EffectAttenuation(std::int32_t volume, std::int32_t effects) {
    // In hundredths of a decibel: volume 80 at effects 10000 gives 8000 - 10000 = -2000, while
    // volume 150 gives 5000 and is clamped to 0. The product is taken in 64 bits so that a large
    // script volume cannot overflow before the clamp.
    const std::int64_t attenuation = std::int64_t{volume} * effects / 100 - 10000;
    return static_cast<sound::Long>(std::clamp<std::int64_t>(attenuation, -10000, 0));
}

}  // namespace

std::vector<channel_sound_t>& channel_sounds() {
    return g_channel_sounds;
}

// Walks the device's whole sound list, not the channel records, so one-shots with a name are found
// too. No reference is added for the caller.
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
    // The old sound goes before the new file is loaded, so a file that fails to load leaves the
    // channel silent.
    if (named && FindCachedSound(channel) != nullptr) _stopsound(channel);
    if (loop < 0) loop = named ? 1 : 0;
    // Tested after the stop above: a one-shot that replaces a channel's loop during the replay
    // still ends that loop and removes its record.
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
    sound->SetVolume(EffectAttenuation(volume, effects));
    if (loop != 1) {
        sound->PlayAndRelease();
        return;
    }
    sound->Play(sound::kPlayLooping);
    // The list cannot grow without end; the script calling here must not
    // see an exception (it would cross the script's frames), so a full
    // list drops the sound and says so.
    held_sound_t held = held_sound_t::Hold(sound);
    try {
        g_channel_sounds.push_back({volume, 1, named ? channel : "", file, held});
    } catch (const std::exception&) {
        held.Drop();
        log_printf("_playsound: list too long \"%s\"", file);
    }
}

void _fadesound(const char* channel, std::int32_t volume, double seconds) {
    DSSound* sound = FindCachedSound(channel);
    if (sound == nullptr) return;
    sound->percent = volume;
    sound->FadeVolume(EffectAttenuation(volume, ScaleSoundVolume(effective_volumes().sound)),
                      FadeMilliseconds(seconds));
}

std::uint32_t FadeMilliseconds(double seconds) {
    // Cut, not rounded: 1.2345 s gives 1234 ms.
    const double milliseconds = std::trunc(seconds * 1000);
    // NaN and negative times fade at once.
    if (!(milliseconds > 0)) return 0;
    // Capped first, because converting a double beyond the 32-bit range is undefined.
    return static_cast<std::uint32_t>(std::min(milliseconds, 4294967295.0));
}

void _stopsound(const char* channel) {
    // Null counts as empty here. One-shots are not in the list, so they play on.
    if (channel == nullptr || channel[0] == '\0') {
        StopChannelSounds();
        return;
    }
    DSSound* sound = FindCachedSound(channel);
    if (sound == nullptr) return;
    // The record is erased without a Drop; the Release below gives its reference back.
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
    // Copied because the stop empties the list and each _playsound appends to it. Only the file,
    // channel and volume of a copy are used, since its sound has been dropped. Loop 1 is passed
    // outright so that a loop without a channel also loops again.
    const std::vector<channel_sound_t> recorded = g_channel_sounds;
    StopChannelSounds();
    for (const channel_sound_t& record : recorded)
        _playsound(record.file.c_str(), record.channel.c_str(), record.volume, /*loop=*/1);
}
