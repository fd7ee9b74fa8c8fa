// Two great-spell spawners that start everything at once, each part with its
// own start delay, and keep nothing: the cross cyclone (a rising column of
// wind streaks, thirty spirals of blue crosses and two white healing rings)
// and the pentagram pillars (a magic circle turning from red to green, light
// pillars shooting along a pentagram's five rays and two chains of pillars
// running round the circle).
#pragma once

#include <cstdint>

#include "effect/engine/effect_dispatcher.h"

// 200 "wind_00" streaks climbing 12 units in a second, 1500 "cross_00"
// crosses in thirty spirals of radius 8.8 to 13.2, two cures rising through
// them, and the sounds. Only the streak widths and the cures follow `scale`.
void SpawnCrossCyclone(const float* position, float scale);

// The "magic_00" circle of radius 16 x `scale`, 55 pillars along the
// pentagram's rays and 102 round the circle (157 CUpper in all, none in the
// rainbow colours), and the sounds.
void SpawnPentagramPillars(const float* position, float scale);

// An opaque ARGB colour word from fractions in [0, 1]: each x 255 + 0.5,
// truncated and clamped to 0..255.
std::uint32_t ColourFromFractions(float alpha, float red, float green, float blue);

namespace effect_rows {

CEffect* CrossCycloneRow(const EffectRequest& request);
CEffect* PentagramPillarsRow(const EffectRequest& request);

}  // namespace effect_rows
