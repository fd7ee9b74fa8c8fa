// The ball burst, the small impact of a blow that strikes the floor (a flash
// column, a ring pop, eight glowing balls thrown under gravity and a fainter
// second ring), and the grids of bursts laid out on the diamond of cells
// around a point, or on the cells around it with a spinning ring hit.
// Fire-and-forget: nothing here keeps what it makes.
#pragma once

#include <cstdint>

// One burst at `position`: orange, or red with `red` set (only the colours
// change). Every particle starts at `startTime` (below 0 a delay, above 0
// part-way through) and takes `depthTest` as its depth-test byte. `size`
// sizes the flash and the rings, `height` the column and the balls' throw;
// `life` is the column's, the rings live 1.2 and 1.1 times as long.
void SpawnBallBurst(const float* position, std::uint8_t depthTest, float size, float height,
                    std::uint8_t red, double life, double startTime);

// The diamond grid of cells around a point: the cell (row i, column j) lies
// at (x + 5 j c, y, z + 5 i c) for a cell length c; a diamond of radius n
// holds the cells with |i| + |j| <= n, visited row by row from the lowest
// row and column upwards.
struct SDiamondCell {
    std::int32_t row, column;
    float point[3];
    std::int32_t Distance() const;  // |row| + |column|
};
// Calls `visit(cell)` for each cell of the diamond of `radius` (none for a
// radius below 0).
template <typename Visit>
void ForEachDiamondCell(const float* centre, std::int32_t radius, float cell, Visit visit) {
    for (std::int32_t i = -radius; i <= radius; ++i) {
        for (std::int32_t j = -radius; j <= radius; ++j) {
            if ((i < 0 ? -i : i) + (j < 0 ? -j : j) > radius) continue;
            const SDiamondCell at{i,
                                  j,
                                  {centre[0] + 5 * static_cast<float>(j) * cell, centre[1],
                                   centre[2] + 5 * static_cast<float>(i) * cell}};
            visit(at);
        }
    }
}

// Orange bursts on the diamond of radius n - 1 with the cell length size /
// 10 (one burst at the point for n = 1, none for n <= 0); every row starts
// 0.02 s after the row before it, and row 0 after `delay` seconds.
void SpawnBallBurstGrid(const float* position, std::int32_t n, float size, double delay);

// Thirteen bursts, a spinning ring hit of 1.2 x `size` and the impact sounds.
void SpawnBallGridRotateHit(const float* position, float size);

// Sixteen small bursts (orange, or red with `red` set) on the eight cells
// around `position`, twice round, 0.02 s apart; the impact sounds; a
// spinning ring hit of size 12 (blue, or orange with `red` set).
void SpawnRingRotateHit(const float* position, bool red);
