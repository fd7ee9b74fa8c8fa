// The volume and the repeat block of the effect sounds: the volume percent
// that sounds started now take (an effect's own while it updates), and the
// names played in the last 0.05 s, which may not start again yet. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Volume percent for the sounds started now; 100 at start and after the
// effect list is cleared.
extern std::int32_t g_volumePercent;

// Sound name -> seconds until it may play again.
extern std::map<std::string, double> g_soundThrottle;

inline constexpr double kSoundRepeatBlock = 0.05;  // seconds

// False while `name` is blocked; otherwise blocks it for 0.05 s and says true.
bool SoundThrottle(const std::string& name);
// Every entry's time drops by dt; entries at 0 or below go.
void AgeSoundThrottle(double dt);
// Empties the block and puts the volume percent back to 100.
void ResetEffectSounds();
