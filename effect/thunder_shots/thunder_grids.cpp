/*
 * Builds its effects in one pass over the cells and keeps none of them, so no state lasts between
 * calls. Delays work through the clock: an object whose time is set to -delay has to count up to
 * zero before it starts. The two blue forms only fix the arguments of SpawnThunderGrid and add
 * sounds, while the crush grid has its own loop that picks bolts, a rock or nothing by the cell's
 * distance from the centre.
 */
#include "effect/thunder_shots/thunder_grids.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_storm.h"
#include "effect/ice_wind_stone/crush.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

constexpr float kBoltHeight = 40;
constexpr std::int32_t kRingLayer = 5;

// Three points of a bolt falling onto `ground` from `kBoltHeight` above.
struct BoltPath {
    std::array<float, 3> top, middle, ground;
};

// Top, middle and ground share x and z, with the middle halfway up at 20, so the bolt's three
// points lie on one vertical line.
BoltPath FallingOnto(const std::array<float, 3>& ground) {
    BoltPath path{ground, ground, ground};
    path.top[1] += kBoltHeight;
    path.middle[1] += kBoltHeight / 2;
    return path;
}

// A timed bolt along `path` with its run switch on, `delay` seconds late;
// null when not made.
CLightningVolt* StrikeBolt(const BoltPath& path, float width, double delay) {
    auto* bolt = new CLightningVolt(path.top.data(), path.middle.data(), path.ground.data(), width,
                                    /*jitter=*/0, /*segments=*/0, /*life=*/1.0);
    bolt->taperEnds = 1;
    // With a delay of 0.3 the clock starts at -0.3 and reaches zero 0.3 s later.
    bolt->time = -delay;
    return bolt;
}

}  // namespace

// Larger grids get fainter rings: n = 1 gives 0xb4 and n = 6 gives 0x20. Clamping comes before the
// subtraction, so the index stays within 0 to 5 even for n = 0 or a negative n.
std::uint32_t ThunderGridRingAlpha(std::int32_t n) {
    static constexpr std::array<std::uint32_t, kThunderGridMaxRadius> kAlphas = {0xb4, 0x80, 0x60,
                                                                                 0x40, 0x30, 0x20};
    return kAlphas[static_cast<std::size_t>(std::clamp(n, 1, kThunderGridMaxRadius) - 1)];
}

void SpawnThunderGrid(const float* position, std::int32_t n, float size, std::uint8_t blue,
                      std::uint8_t diamond, float ballFactor, float spacing,
                      std::uint8_t centreBallOnly, double delay) {
    if (n <= 0) return;
    // The cap must precede the loops, whose cost grows with the square of n. With n = 3 the
    // indices run from -2 to 2: 25 cells as a square, 13 as a diamond.
    n = std::min(n, kThunderGridMaxRadius);
    // The shift binds tighter than the bitwise or, so alpha lands in the top byte: blue with n = 2
    // gives 0x806464c8.
    const std::uint32_t ringColour =
        ThunderGridRingAlpha(n) << 24 | (blue != 0 ? 0x6464c8u : 0xc86432u);
    const float b = 0.8f * size;
    const int boltCount = diamond != 0 ? 3 : 2;
    for (int j = -(n - 1); j <= n - 1; ++j) {
        for (int i = -(n - 1); i <= n - 1; ++i) {
            if (diamond != 0 && std::abs(i) + std::abs(j) > n - 1) continue;
            const std::array<float, 3> cell = {position[0] + static_cast<float>(i) * spacing,
                                               position[1],
                                               position[2] + static_cast<float>(j) * spacing};
            const BoltPath path = FallingOnto(cell);
            for (int k = 0; k < boltCount; ++k) {
                // The first bolt has the full width and the others half of it: for size 1, 0.8 and
                // then 0.4.
                CLightningVolt* bolt = StrikeBolt(path, k == 0 ? b : 0.5f * b, delay);
                if (blue == 0) GetEffectTexture(bolt->texture, "thunder_04");
            }
            // Ring and ball grow with the square of size while the bolts grow linearly: size 2
            // makes the ring 20 instead of 5, but the bolt only 1.6 instead of 0.8.
            if (CBillboard* ring = SpawnBillboardPuff("circle_11", cell.data(), 0.7,
                                                      5 * size * size, ringColour, kRingLayer))
                ring->time = -delay;
            // The ball has to stay the last step of the cell, because this skips whatever follows
            // for cells off the centre.
            if (centreBallOnly != 0 && (i != 0 || j != 0)) continue;
            if (CThunderBall* ball = CThunderBall::Create(cell.data(), 5 * size * size * ballFactor,
                                                          0.7f, blue, 1.0))
                ball->time = -delay;
        }
    }
}

void SpawnBlueThunderGrid(const float* position, std::int32_t n, float size, std::uint8_t diamond) {
    SpawnThunderGrid(position, n, size, /*blue=*/1, diamond, /*ballFactor=*/0.5f,
                     /*spacing=*/5.0f, /*centreBallOnly=*/0, /*delay=*/0.0);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
    PlaySoundEffect("ef930b", 95, 0);
}

void SpawnBlueThunderGridLoud(const float* position, std::int32_t n, float size,
                              std::uint8_t diamond) {
    SpawnThunderGrid(position, n, size, /*blue=*/1, diamond, /*ballFactor=*/0.5f,
                     /*spacing=*/5.0f, /*centreBallOnly=*/0, /*delay=*/0.0);
    for (const char* sound : {"ef153", "ef931", "ef930", "ef803"}) PlaySoundEffect(sound, 100, 0);
}

// Cells are sorted by d = |i| + |j|. The centre and the twelve cells at d = 3 burst rocks, the
// eight at d = 2 get bolts, a ring and a ball, and the four next to the centre stay empty.
void SpawnThunderCrushGrid(const float* position) {
    constexpr double kStrike = 0.3;
    constexpr float kCell = 5;
    new efEffect::CFireStorm(position, 2.0f, /*blue=*/0);
    new efEffect::CGlaciation(position, 1.0f, 0.6, 0.0);
    for (int j = -3; j <= 3; ++j) {
        for (int i = -3; i <= 3; ++i) {
            const int d = std::abs(i) + std::abs(j);
            if (d > 3 || d == 1) continue;
            const std::array<float, 3> cell = {position[0] + kCell * static_cast<float>(i),
                                               position[1],
                                               position[2] + kCell * static_cast<float>(j)};
            if (d == 2) {
                const BoltPath path = FallingOnto(cell);
                // Widths 0.8, 0.4, 0.4, the same as a blue diamond grid of size 1.
                for (int k = 0; k < 3; ++k) StrikeBolt(path, k == 0 ? 0.8f : 0.4f, kStrike);
                if (CBillboard* ring = SpawnBillboardPuff("circle_11", cell.data(), 0.7, 6.5f,
                                                          0x806464c8, kRingLayer))
                    ring->time = -kStrike;
                if (CThunderBall* ball = CThunderBall::Create(cell.data(), 2.5f, 0.7f, 1, 1.0))
                    ball->time = -kStrike;
                continue;
            }
            // The centre and the outer cells burst a rock.
            efEffect::CCrush* rock = efEffect::SpawnCrushRock(cell.data(), d == 0 ? 1.2f : 0.8f);
            if (rock != nullptr) rock->time = -kStrike;
        }
    }
    for (int i = 0; i < 8; ++i) {
        const double life = 1.6 + 0.4 * U();
        // The swirls start one after another, 0.2 s apart: the first at once, the eighth 1.4 s
        // after the call.
        if (CBillboard* swirl = SpawnWindRing(position, 0x64ffffff, 2, life, 30.0f, 0.0f))
            swirl->time = -0.2 * i;
    }
    // These seven sounds take the same 0.3 s as the strike; the two below go with the start of the
    // call.
    for (const char* sound : {"ef153", "ef931", "ef930", "ef803", "ef073", "ef810", "ef806"})
        PlaySoundEffect(sound, 100, kStrike);
    PlaySoundEffect("ef077", 100, 0);
    PlaySoundEffect("ef121", 100, 0);
}
