// The named-sound cache and playing sounds by name.
#include "audio_input/sound_by_name.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "app/settings_values.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/sound_file.h"
#include "audio_input/voice_sources.h"
#include "audio_input/voice_table.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "platform/win/code_page.h"
#include "vlib/path_table.h"

namespace sound {
namespace {

// A null buffer marks a name whose load failed. Its last_use stays 0, which puts it early in line
// for eviction.
struct CacheEntry {
    double last_use = 0;
    buffer_ptr buffer;
};

// Held by the functions below around their use of the map. EvictLeastRecentlyUsed takes no lock
// itself and relies on its caller holding this one.
std::mutex& buffer_cache_lock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, CacheEntry>& buffer_cache() {
    static std::unordered_map<std::string, CacheEntry> cache;
    return cache;
}

// A linear scan for the smallest last_use. Erasing drops the cache's reference only, so a buffer
// that a caller still holds lives on.
void EvictLeastRecentlyUsed() {
    auto& cache = buffer_cache();
    auto oldest = cache.end();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (oldest == cache.end() || it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest != cache.end()) cache.erase(oldest);
}

// One sound of a play; null when none could be made.
DSSound* MakeSound(const buffer_t& buffer, Dword flags, float pan, Long volume, float level) {
    DirectSound* device = DirectSound::instance();
    if (device == nullptr) return nullptr;
    DSSound* created = nullptr;
    if (device->CreateBuffer(&created, flags, &buffer.format, buffer.data, buffer.size) < 0) {
        return nullptr;
    }
    // play_buffer asks for the pan control only when pan is not 0, so the pan is set under the
    // same condition.
    if (pan != 0.0f) created->buffer()->SetPan(pan_to_attenuation(pan));
    // At full level the attenuation is used as it is, without the rounding of a trip through pow
    // and back.
    created->SetVolume(level == 1.0f ? volume : attenuation_to_level(volume, level));
    // The volume page's level changes reach the playing sounds of a kind
    // with their own share.
    created->tag = buffer.kind;
    created->percent = static_cast<int>(std::lround(level * 100.0f));
    return created;
}

}  // namespace

// The block came from the decoder's calloc, so it goes back through the decoder's own free
// function. A failed load may leave it null, which is fine.
buffer_t::~buffer_t() {
    FreeSoundData(data);
}

std::string buffer_key(const std::string& name) {
    return win::UpperCaseAscii932(name);
}

// The lock is held through the file load, so two threads asking for one name cannot both decode
// it. The operator[] lookup adds an empty entry first, which the load then fills.
buffer_ptr get_buffer(int kind, const char* name, std::uint8_t speaker_flag) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const std::string key = buffer_key(name);
    std::lock_guard lock(buffer_cache_lock());
    CacheEntry& entry = buffer_cache()[key];
    if (entry.buffer != nullptr) {
        entry.last_use = elapsed_clock();
        return entry.buffer;
    }
    auto created = std::make_shared<buffer_t>();
    // NaN means the level has not been worked out yet; the first play_buffer call sees it and
    // calls update_level.
    created->level = std::numeric_limits<float>::quiet_NaN();
    created->requested = 1.0f;
    const float gain =
        kind == kKindVoice && settings_values().VoicePower != 0 ? kVoicePowerGain : 1.0f;
    const std::string path = CPathTable::Get(
        kind == kKindVoice ? path_category::kVoice : path_category::kSound, key.c_str());
    // Logging is off during the load, so decoder errors for this sound do not reach the log; the
    // previous setting is put back before the result is checked.
    const std::int32_t saved_log = log_enabled;
    log_enabled = 0;
    const Dword size = LoadSoundFile(path.c_str(), &created->format, &created->data, 0, gain);
    log_enabled = saved_log;
    if (size == 0) return nullptr;  // the entry stays, empty: a later request loads again
    created->name = key;
    created->kind = kind;
    created->speaker_flag = speaker_flag;
    created->size = size;
    // Seconds of PCM: 352800 bytes at 176400 bytes per second last 2.0. A zero byte rate gives the
    // smallest normal positive double instead of a division by zero.
    created->duration = created->format.avg_bytes_per_sec != 0
                            ? static_cast<double>(size) / created->format.avg_bytes_per_sec
                            : std::numeric_limits<double>::min();
    entry.last_use = elapsed_clock();
    entry.buffer = created;
    // Eviction comes last because it may erase map entries; `entry` is not used after it, and
    // `created` keeps the new buffer alive by itself.
    if (buffer_cache().size() > kBufferCacheCapacity) EvictLeastRecentlyUsed();
    return created;
}

// Works out the level a play will use and keeps it in the buffer. It stays 0 for an unnamed
// buffer, another kind, or a muted volume. A voice is also scaled by its speaker: speaker volume
// 50 at level 1.0 gives 0.5.
bool update_level(buffer_t& buffer, float level) {
    buffer.requested = level;
    buffer.level = 0;
    if (level > 0 && !buffer.name.empty()) {
        if (buffer.kind == kKindEffect) {
            if (ScaleSoundVolume(effective_volumes().sound) > 0) buffer.level = level;
        } else if (buffer.kind == kKindVoice) {
            if (ScaleSoundVolume(effective_volumes().voice) > 0) {
                const int speaker =
                    speaker_volumes().speaker_volume(buffer.name.c_str(), buffer.speaker_flag != 0);
                if (speaker > 0) buffer.level = static_cast<float>(speaker) * level / 100.0f;
            }
        }
    }
    return buffer.level > 0;
}

bool play_buffer(buffer_t& buffer, float level, float pan, int volume, sound_list* sounds) {
    if (buffer.data == nullptr) return false;
    // The stored level belongs to the level last requested; a different request marks it as
    // unknown so that it is worked out again.
    if (level != buffer.requested) buffer.level = std::numeric_limits<float>::quiet_NaN();
    if (std::isnan(buffer.level)) update_level(buffer, level);
    const float effective = buffer.level;
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(effective > 0)) return false;
    const Dword flags = pan != 0.0f ? kCapsCtrlVolume | kCapsCtrlPan : kCapsCtrlVolume;
    // Turns a 0..10000 volume into an attenuation: 9000 becomes -1000, and full volume becomes 0.
    const Long attenuation = volume - 10000;
    // One sound cannot be amplified beyond full volume, so a level above 1.0 is split over two
    // sounds: 1.6 plays as two at 0.8.
    const int count = effective > 1.0f ? 2 : 1;
    const float each = count == 2 ? effective / 2 : effective;
    bool started = false;
    bool created_any = false;
    for (int i = 0; i < count; ++i) {
        DSSound* created = MakeSound(buffer, flags, pan, attenuation, each);
        if (created == nullptr) continue;
        created_any = true;
        if (sounds == nullptr) {
            if (created->PlayAndRelease() >= 0) started = true;
        } else if (created->Play(0) >= 0) {
            // The list receives the reference, so whoever owns the list must release it. The lock
            // covers just the push; a sound that failed to play is released below instead.
            std::lock_guard lock(SoundLock());
            sounds->push_back(created);
            started = true;
        } else {
            created->Release();
        }
    }
    if (sounds != nullptr && count == 1) return created_any;
    return started;
}

std::int32_t attenuation_to_level(std::int32_t attenuation, double scale) {
    if (attenuation <= -10000) return RatioToAttenuation(0);
    if (attenuation >= 0) return RatioToAttenuation(scale);
    // The inverse of a 3320 * log10 curve, on which -1000 is a ratio of about 0.5. With a scale of
    // 0.5 the product is about 0.25, which is converted back to an attenuation.
    double ratio = std::pow(10.0, attenuation / 100.0 / 33.2);
    ratio = std::clamp(ratio, 0.0, 1.0);
    return RatioToAttenuation(ratio * scale);
}

// The two ends return early because log10 of 0 is minus infinity. Between them the curve is
// symmetric: -0.5 gives -999 and 0.5 gives 999.
Long pan_to_attenuation(float pan) {
    if (pan <= -1.0f) return kPanLeft;
    if (pan >= 1.0f) return kPanRight;
    if (pan < 0.0f) {
        const double value = std::trunc(3320.0 * std::log10(1.0 + pan));
        return static_cast<Long>(std::clamp(value, -10000.0, 0.0));
    }
    if (pan > 0.0f) {
        const double value = std::trunc(-3320.0 * std::log10(1.0 - pan));
        return static_cast<Long>(std::clamp(value, 0.0, 10000.0));
    }
    return 0;
}

void clear_buffer_cache() {
    std::lock_guard lock(buffer_cache_lock());
    buffer_cache().clear();
}

// Both steps happen under the cache lock, so no sound can be loaded into the cache between them.
void reset_named_sounds() {
    std::lock_guard lock(buffer_cache_lock());
    buffer_cache().clear();
    unload_voice_table();
}

std::size_t buffer_cache_size() {
    std::lock_guard lock(buffer_cache_lock());
    return buffer_cache().size();
}

// Tests for the key alone, so a name whose load failed also counts as present.
bool buffer_cache_has(const std::string& name) {
    std::lock_guard lock(buffer_cache_lock());
    return buffer_cache().count(buffer_key(name)) > 0;
}

// The volumes are saved in the initializer list, before the body changes them. They are shared
// state, so nested scopes must end in reverse order, as local objects do. A factor of 0.5 is
// passed on as 50 percent.
volume_scope_t::volume_scope_t(float factor)
    : saved_sound_(effective_volumes().sound), saved_voice_(effective_volumes().voice) {
    EffectiveVolumes& volumes = effective_volumes();
    if (factor <= 0) {
        volumes.sound = 0;
        volumes.voice = 0;
    } else if (factor < 1) {
        volumes.sound = SoundVolumeWithPercent(factor * 100.0);
        volumes.voice = VoiceVolumeWithPercent(factor * 100.0);
    }
}

volume_scope_t::~volume_scope_t() {
    effective_volumes().sound = saved_sound_;
    effective_volumes().voice = saved_voice_;
}

// The rows stand in the order of the VolumeSetting values.
const VolumeSampleInfo volume_samples[3] = {
    {kKindEffect, "se076", VolumeSetting::kSound, false},
    {kKindVoice, "Fa00039", VolumeSetting::kVoice, true},
    {kKindVoice, "", VolumeSetting::kBackVoice, false},
};

}  // namespace sound

sound::buffer_ptr PlaySoundByName(const char* name, float level, float pan,
                                  sound::sound_list* sounds) {
    if (name == nullptr) return nullptr;
    int kind = sound::kKindEffect;
    if (name[0] == '*') {
        kind = sound::kKindVoice;
        ++name;
    }
    const int volume = ScaleSoundVolume(effective_volumes().sound);
    // Checked before get_buffer so that a silent play does not load a file. A name of just "*" is
    // empty by now and stops here too.
    if (level <= 0 || volume <= 0 || name[0] == '\0') return nullptr;
    sound::buffer_ptr buffer = sound::get_buffer(kind, name, 0);
    if (buffer == nullptr) return nullptr;
    if (!sound::play_buffer(*buffer, level, pan, volume, sounds)) return nullptr;
    return buffer;
}

// The buffer must have room for 1024 bytes, terminator included. The result is the untruncated
// length, so 1024 or more means the text was cut; a negative result is a format error.
int format_text_1k(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int count = std::vsnprintf(buffer, 1024, format, args);
    va_end(args);
    return count;
}
