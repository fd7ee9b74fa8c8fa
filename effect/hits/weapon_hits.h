// The flash of a weapon striking a target: a slash of light along the swing,
// a star flash, two wave rings, hit sparks and, for heavier grades, screen
// rings and an extra (a smoke swirl, ice shards or bolt sparks), with the hit
// sounds. Fire-and-forget spawners; SpawnWeaponHit, the family's fullest
// member, is declared with the shot impacts (effect/thunder_shots/shot_impacts.h).
//
// Angles of the swing are clock angles in degrees on the screen: 0 up, 90
// right. A negative facing mirrors the angle (360 - angle).
#pragma once

#include <cstdint>

#include "effect/thunder_shots/shot_impacts.h"

// The slash hit; `altPalette` picks the blue colour set over the red one.
// `extra` above 0 is the radius of a smoke swirl about the impact.
void SpawnSlashHit(const float* position, bool heavy, float size, float angle, float facing,
                   float spread, float extra, bool rings, bool altPalette);
// The same in ice colours with ice sounds; `extra` above 0 adds ice shards.
void SpawnIceSlashHit(const float* position, bool heavy, float size, float angle, float facing,
                      float spread, float extra, bool rings);

// SpawnSlashHit at the light, medium and heavy grades, red colours.
void SpawnSlashHitLight(const float* position, float size, float angle, float facing);
void SpawnSlashHitMedium(const float* position, float size, float angle, float facing);
void SpawnSlashHitHeavy(const float* position, float size, float angle, float facing);

// A heavy SpawnWeaponHit without a swing, with glitter, ring bursts, arc
// sparks and three blow sounds.
void SpawnHeavyWeaponHit(const float* position, float size);

// 160 thrown smoke puffs on four arms spiralling out to `radius` about the
// impact over 0.5 s; `angle` (radians) is the swing, whose screen direction
// sets the turning sense.
void SpawnSmokeSwirl(const float* position, std::uint32_t colour, float size, float angle,
                     float radius, double delay);
// Twelve ice shards flung out in the world XY plane.
void SpawnIceShards(const float* position, float size, double delay);
// Thirty short lightning runs bursting from the impact, starting within
// 0.3 s after max(0, delay - lead).
void SpawnBoltSparks(const float* position, float size, double delay, double lead);
