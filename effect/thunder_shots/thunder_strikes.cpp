/*
 * Update turns elapsed time into strikes, and for each one asks ChooseOffset for a place and
 * spawns bolts, a ball and sometimes a ring there. ChooseOffset marks the cell and raises
 * strikeCount, which Update then reads both to alternate the rings and to detect the end, so it
 * must run before those tests. The spawned pieces are not kept and do not depend on this object
 * afterwards.
 */
#include "effect/thunder_shots/thunder_strikes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/random_uniform_int.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr double kStrikeInterval = 0.01;
constexpr float kCellPitch = 6.0f;
// Bounds the search, which draws blindly and hits struck cells more often as the field fills.
constexpr int kMaxDraws = 10000;
constexpr float kFallbackRadius = 18.0f;

// The draw is never negative, so the remainder is a valid index from 0 to 5.
int RandomCellIndex() {
    return vessik::core::random_uniform_int({0, 2147483647}) % CThunder::kSide;
}

}  // namespace

CThunder::CThunder(const float* position_, float boltScale_, float ringScale_, float height_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      boltScale(boltScale_),
      ringScale(ringScale_),
      height(height_) {
    std::copy_n(position_, 3, position.begin());
    // Matches strikeCount starting at 1; without this mark the count would reach 36 with one cell
    // still free.
    cells[kCentreCell] = 1;
}

std::array<float, 3> CThunder::ChooseOffset() {
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const int row = RandomCellIndex();
        const int column = RandomCellIndex();
        std::int32_t& cell = cells[static_cast<std::size_t>(row * kSide + column)];
        if (cell != 0) continue;
        cell = 1;
        ++strikeCount;
        // Gives the middle of the cell: index 0 maps to -15 and index 5 to +15, rows along x and
        // columns along z.
        return {(float(row - 3) + 0.5f) * kCellPitch, 0, (float(column - 3) + 0.5f) * kCellPitch};
    }
    const float angle = U() * kTwoPi;
    // The square root keeps the points from crowding towards the centre of the disc.
    const float radius = std::sqrt(U()) * kFallbackRadius;
    return {std::cos(angle) * radius, 0, std::sin(angle) * radius};
}

bool CThunder::Update(double dt) {
    // Time already includes dt. A step from 0.016 to 0.032 crosses two multiples of 0.01 and makes
    // two strikes.
    const auto ticks = static_cast<std::int64_t>(std::trunc(time / kStrikeInterval) -
                                                 std::trunc((time - dt) / kStrikeInterval));
    for (std::int64_t i = 0; i < ticks; ++i) {
        const std::array<float, 3> offset = ChooseOffset();
        const float p[3] = {position[0] + offset[0], position[1] + offset[1],
                            position[2] + offset[2]};
        const float s[3] = {p[0], p[1] + height, p[2]};
        const float m[3] = {(s[0] + p[0]) / 2, (s[1] + p[1]) / 2, (s[2] + p[2]) / 2};
        for (int k = 0; k < 3; ++k) {
            auto* bolt = new CLightningVolt(s, m, p, (k == 0 ? 1.2f : 0.6f) * boltScale, 0, 0, 1.0);
            bolt->taperEnds = 1;
        }
        // The first counted strike raises the count to 2, so the rings begin with the second.
        if (strikeCount % 2 == 1) SpawnThunderRing(p, 0.7, ringScale * 13.0f, 0x646464c8);
        CThunderBall::Create(p, boltScale * 6.0f, 1.2f, 1, 1.1);
        if (strikeCount >= kSide * kSide) return false;
    }
    return true;
}

}  // namespace efEffect

bool SpawnThunderRing(const float* position, double life, float size, std::uint32_t colour) {
    using namespace particle_recipe;
    CBillboard* ring = NewBillboard("circle_11", life, Start(position, 0, 0, colour), 5);
    // A refused ring must not be touched by the channel setup below.
    if (ring == nullptr) return false;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {size, size});
    Envelope(*ring, 0, 0.7f);
    return true;
}

void SpawnEffect489(const float* position, float size) {
    PlaySoundEffect("ef153", 100, 0);
    CThunderBall::Create(position, 1.5f * size + 5.5f, 0.7f, 1, 0.5);
}
