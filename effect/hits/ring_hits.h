// The ring hits: an impact flash with sparks in blue, fire orange or red and
// one or two rings expanding from the point of impact; and the combo hit, a
// combo burst in one of eight colour pairs. Each calls the shared recipes
// once in a fixed order and keeps nothing. Main thread only.
#pragma once

#include <cstdint>

// `angle` (radians) turns only the impact flash.
void SpawnBlueRingHit(const float* position, float size, float angle);
void SpawnBlueDoubleRingHit(const float* position, float size, float angle);
void SpawnFireRingHit(const float* position, float size, float angle);
void SpawnFireDoubleRingHit(const float* position, float size, float angle);
void SpawnRedRingHit(const float* position, float size);

// A combo burst with its sound in the colours of `variant` (1 to 7; any
// other gives grey), made in update group 2. The hold flag is clear
// afterwards whatever it was before, as after every group-2 build.
void SpawnComboHit(const float* position, std::int32_t variant, float size);
