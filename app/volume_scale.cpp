// Volume ratios, the limit list and the effective volumes.
#include "app/volume_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "app/volume_limit_level.h"

namespace {

// 100 × 33.2 as a double product (3320.0000000000005): the factor is kept
// exactly, since volumes are truncated right after it is applied.
const double kDecibelFactor = 100.0 * 33.2;

struct VolumeLimit {
    double level;
    bool music;
    bool sound;
};

// `lock` guards the map, the counter and the cached levels. A change to the map sets `dirty`, and
// the cache is rebuilt at the next UpdateVolumeLimits.
struct LimitList {
    std::mutex lock;
    std::map<std::int32_t, VolumeLimit> limits;
    std::uint32_t counter = 0;
    double music_level = 1.0;
    double sound_level = 1.0;
    bool music_limited = false;
    bool sound_limited = false;
    // Read without the lock by UpdateVolumeLimits, so it is atomic.
    std::atomic<bool> dirty{false};
};

LimitList& List() {
    static LimitList list;
    return list;
}

EffectiveVolumes g_effective;

double Clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

std::int32_t RatioToVolume(double ratio) {
    // Written as a negated test so that NaN also ends here as silence.
    if (!(ratio > 0.0)) return 0;
    if (ratio >= 1.0) return 10000;
    // A ratio of 0.5 gives 3320 × -0.30103 = -999.4, truncated to -999, hence volume 9001. A ratio
    // of 0.0005 gives about -10959, which the clamp turns into 0.
    double t = std::trunc(kDecibelFactor * std::log10(ratio));
    t = std::clamp(t, -10000.0, 0.0);
    return static_cast<std::int32_t>(t) + 10000;
}

VolumeLimitFlags UpdateVolumeLimits() {
    LimitList& list = List();
    std::lock_guard lock(list.lock);
    if (list.dirty.load()) {
        list.music_level = 1.0;
        list.sound_level = 1.0;
        for (const auto& [id, limit] : list.limits) {
            // The lowest level wins; limits do not multiply. Limits of 0.5 and 0.3 give 0.3.
            if (limit.music) list.music_level = std::min(list.music_level, limit.level);
            if (limit.sound) list.sound_level = std::min(list.sound_level, limit.level);
        }
        list.music_limited = list.music_level < 1.0;
        list.sound_limited = list.sound_level < 1.0;
        list.dirty.store(false);
    }
    return {list.music_limited, list.sound_limited};
}

std::int32_t ScaleSoundVolume(std::int32_t volume) {
    if (!UpdateVolumeLimits().sound_limited) return volume;
    const double attenuation = static_cast<double>(volume) - 10000.0;
    double ratio;
    if (attenuation <= -10000.0) {
        ratio = 0.0;
    } else if (attenuation >= 0.0) {
        ratio = 1.0;
    } else {
        // Undoes RatioToVolume so the limit can be applied to the linear ratio. Volume 9001 gives
        // about 0.5; under a limit of 0.5 that becomes 0.25 and maps back to 8002.
        ratio = Clamp01(std::pow(10.0, attenuation / 100.0 / 33.2));
    }
    double level;
    {
        // Locked again because UpdateVolumeLimits has released the mutex, which is not recursive
        // and must not be held across that call.
        std::lock_guard lock(List().lock);
        level = List().sound_level;
    }
    return RatioToVolume(level * ratio);
}

std::int32_t GetMusicVolume() {
    const std::int32_t volume = g_effective.music;
    if (!UpdateVolumeLimits().music_limited) return volume;
    double level;
    {
        std::lock_guard lock(List().lock);
        level = List().music_level;
    }
    // Music is linear, so no logarithm is involved: 8000 under a limit of 0.5 gives 4000.
    const double scaled = std::trunc(Clamp01(volume / 10000.0) * level * 10000.0);
    return static_cast<std::int32_t>(std::clamp(scaled, 0.0, 10000.0));
}

std::int32_t AddVolumeLimit(double level, bool music, bool sound) {
    if (std::isnan(level)) return 0;
    level = Clamp01(level);
    LimitList& list = List();
    std::lock_guard lock(list.lock);
    // Unsigned, so the wrap is well defined: after 0xFFFFFFFF comes 1, keeping 0 free for "nothing
    // registered". Ids above 0x7FFFFFFF are negative.
    std::uint32_t next = list.counter + 1;
    if (next == 0) next = 1;
    list.counter = next;
    const auto id = static_cast<std::int32_t>(next);
    list.limits[id] = VolumeLimit{level, music, sound};
    // A limit at 1.0 cannot lower a minimum, so the cached levels still hold.
    if (level < 1.0) list.dirty.store(true);
    return id;
}

void RemoveVolumeLimit(std::int32_t id) {
    LimitList& list = List();
    std::lock_guard lock(list.lock);
    if (list.limits.erase(id) != 0) list.dirty.store(true);
}

void SetVolumeLimitLevel(std::int32_t id, double level) {
    level = Clamp01(level);
    LimitList& list = List();
    std::lock_guard lock(list.lock);
    const auto entry = list.limits.find(id);
    // An unchanged level returns early and spares a rebuild.
    if (entry == list.limits.end() || entry->second.level == level) return;
    entry->second.level = level;
    list.dirty.store(true);
}

EffectiveVolumes& effective_volumes() {
    return g_effective;
}

void reset_volume_scale_for_testing() {
    LimitList& list = List();
    std::lock_guard lock(list.lock);
    list.limits.clear();
    list.counter = 0;
    list.music_level = 1.0;
    list.sound_level = 1.0;
    list.music_limited = false;
    list.sound_limited = false;
    list.dirty.store(false);
    g_effective = EffectiveVolumes{};
}

// A counter of -1 makes the next id wrap to 1.
void set_volume_limit_counter_for_testing(std::int32_t counter) {
    std::lock_guard lock(List().lock);
    List().counter = static_cast<std::uint32_t>(counter);
}
