// The volume scale of the whole program: 0 (silent) to 10000 (full), with a
// logarithmic mapping from linear ratios, and the temporary volume limits that
// other subsystems register on top of the user's settings.
#pragma once

#include <cstdint>

// 0 for a ratio <= 0, 10000 for a ratio >= 1, otherwise
// 10000 + trunc(3320 * log10(ratio)), never below 0.
std::int32_t RatioToVolume(double ratio);

// The volume (0..10000) of a sound effect or voice under the current sound
// limits; unchanged while no limit lowers the sound effects.
std::int32_t ScaleSoundVolume(std::int32_t volume);

// The effective music volume under the current music limits.
std::int32_t GetMusicVolume();

// Registers a limit of `level` (clamped to 0..1) on the music and/or the sound
// effects and returns its id (never 0); a NaN level registers nothing and
// gives 0. Any thread.
std::int32_t AddVolumeLimit(double level, bool music, bool sound);

// Removes a limit; the levels follow at the next UpdateVolumeLimits.
void RemoveVolumeLimit(std::int32_t id);

struct VolumeLimitFlags {
    bool music_limited;
    bool sound_limited;
};

// The two limited flags, recomputing the cached levels first when a limit was
// added or removed since the last call.
VolumeLimitFlags UpdateVolumeLimits();

// The effective volumes (0..10000) computed at start-up from the settings:
// music linear, the others through RatioToVolume. Main thread.
struct EffectiveVolumes {
    std::int32_t music = 10000;
    std::int32_t sound = 10000;
    std::int32_t voice = 10000;
    std::int32_t back = 10000;
};
EffectiveVolumes& effective_volumes();

// Clears the limits, the id counter and the effective volumes.
void reset_volume_scale_for_testing();
// Sets the id counter (the last id handed out).
void set_volume_limit_counter_for_testing(std::int32_t counter);
