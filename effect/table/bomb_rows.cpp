/*
 * Each row creates its effects with new, drops the pointers and returns nullptr, so the caller
 * gets no handle on them. The two bomb rows share the casting circle, the size and the duration,
 * and differ only in their colours and in the class they build, while the catastrophe row takes
 * its size from the request.
 */
#include "effect/table/bomb_rows.h"

#include "effect/fire/ember_bomb.h"
#include "effect/ice_wind_stone/catastrophe.h"
#include "effect/ice_wind_stone/frost_bomb.h"
#include "effect/marks/chant_aura.h"

namespace {

constexpr float kBombSize = 17;
constexpr double kBombDuration = 3;

// The casting circle both bombs start with: a chant aura of size 10 for
// 0.8 s, 4 units above the point.
void CastingCircle(const EffectRequest& r, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3) {
    // A request at (1, 2, 3) centres the circle at (1, 6, 3).
    const float above[3] = {r.position[0], r.position[1] + 4, r.position[2]};
    new efEffect::CAria(above, 10, c1, c2, c3, 0.8);
}

}  // namespace

CEffect* effect_rows::EmberBombRow(const EffectRequest& r) {
    CastingCircle(r, 0xffc86432, 0xffc85032, 0xffc83232);
    new efEffect::CEmberBomb(r.position.data(), kBombSize, kBombDuration);
    return nullptr;
}

CEffect* effect_rows::FrostBombRow(const EffectRequest& r) {
    CastingCircle(r, 0xff6464c8, 0xff3232c8, 0xff5032c8);
    new efEffect::CFrostBomb(r.position.data(), kBombSize, kBombDuration);
    return nullptr;
}

CEffect* effect_rows::CatastropheRow(const EffectRequest& r) {
    new efEffect::CCatastrophe(r.position.data(), r.scale * 0.4f);
    return nullptr;
}
