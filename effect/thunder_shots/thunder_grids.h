// Lightning on every cell of a grid around a point: the thunder grid (two
// or three bolts, a floor ring and a thunder ball per cell of a square or
// diamond) with its two sounding forms, and the thunder-and-rock grid (a
// fire storm and a field of ice at the centre, bolts or a bursting rock on
// a diamond of 25 cells, eight huge wind swirls). Fire-and-forget: the
// bolts, balls, rocks and particles live on by themselves. Main thread only.
#pragma once

#include <cstdint>

// The largest cell radius of a thunder grid: the ring alpha table has six
// entries, and a larger radius from a request would make (2n - 1)^2 cells
// without bound.
inline constexpr std::int32_t kThunderGridMaxRadius = 6;

// The floor ring's alpha for cell radius n (1 to 6; clamped into that range).
std::uint32_t ThunderGridRingAlpha(std::int32_t n);

// Cells i, j from -(n - 1) to n - 1 rows by columns, `spacing` apart, with
// |i| + |j| <= n - 1 when `diamond`; nothing for n <= 0, and n above 6 is
// taken as 6. Every bolt, ring and ball starts `delay` seconds late. With
// `centreBallOnly` only the centre cell gets a thunder ball.
void SpawnThunderGrid(const float* position, std::int32_t n, float size, std::uint8_t blue,
                      std::uint8_t diamond, float ballFactor, float spacing,
                      std::uint8_t centreBallOnly, double delay);
// A blue grid, ball factor 0.5, cells 5.0 apart, with its three sounds.
void SpawnBlueThunderGrid(const float* position, std::int32_t n, float size, std::uint8_t diamond);
// The same grid with its four louder sounds.
void SpawnBlueThunderGridLoud(const float* position, std::int32_t n, float size,
                              std::uint8_t diamond);

// The thunder-and-rock grid around `position`, everything striking 0.3 s
// after the call.
void SpawnThunderCrushGrid(const float* position);
