// The dispatcher rows built from the particle recipes alone: hit sparks,
// glitter, flashes, sprays and thunder balls by number.
#pragma once

#include <array>

#include "effect/effect_dispatcher.h"

// Fills the entries of the numbers these rows build.
void AddSpawnerRows(std::array<EffectRow, kLastEffectId + 1>& rows);
