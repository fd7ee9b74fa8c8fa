// The twinkle of the ice, heal and holy effects: a four-pointed star that
// swells to `size` at half its life and shrinks back while it fades, with a
// faint ring behind it. Keeps nothing; both particles age on their own.
#pragma once

#include <cstdint>

void SpawnCrossFlash(const float* position, std::uint32_t colour, double life, float size,
                     float angle, double delay);
