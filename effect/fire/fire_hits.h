// Spawners of the fire and explosion spells: a two-layer explosion sprite
// sheet, a burst of rubble on ballistic paths, and the fire hit dropped on
// the ground (big: stones and an explosion; small: embers and a glow ring).
// They create particles and keep nothing.
#pragma once

#include <cstdint>

// Two "explo_16" sheets playing once over `life` and holding the last
// cell, on layers 2 and 5; a negative `startTime` holds both back.
bool SpawnExplosionSprites(const float* position, std::uint8_t depthTest, double life, float size,
                           double startTime);
// `count` pieces of `texture` thrown out from about `position` at up to
// `speed`, lifted by `lift` and falling back; the alpha of `colour` varies
// by up to 30 % (never above 255).
bool SpawnRubbleBurst(const char* texture, const float* position, float speed, float lift,
                      float size, std::uint32_t colour, std::int32_t layer, std::int32_t count,
                      std::uint8_t depthTest, double startDelay);
// A flare rising to `spread` and a ring; `big` adds stones and an
// explosion, else embers and a glow ring.
bool SpawnFireHit(const float* position, bool big, double life, float size, float spread,
                  std::uint8_t depthTest);
