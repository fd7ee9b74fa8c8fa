// Ring waves: a flat cylinder band that widens from a point while its
// colours run from the inner to the outer ring and it fades.
#pragma once

#include <cstdint>

#include "effect/toolkit/effect_model.h"

// Turned to face the viewer and drawn without depth test; null (and nothing
// left behind) when the mesh cannot be made. The texture repeats 8 times
// around the ring and `repeat` times across it.
CEffectModel* SpawnWaveModelOnTop(const float* position, std::uint32_t inner, float size,
                                  std::uint32_t outer, float repeat, double life);
// The same ring lying as built, with depth test.
CEffectModel* SpawnWaveModel(const float* position, std::uint32_t inner, float size,
                             std::uint32_t outer, float repeat, double life);
