/*
 * Lights a row of flame columns one after another and drives them itself. CGroundFlame owns its
 * column billboards and advances their clocks in Update, while the CFlame, swirls and pillar that
 * go with each column are created and left to run alone. LightColumn derives a column's place and
 * age from `lit`, so columns must be lit in order. CFlame in turn emits short-lived particles
 * through SpawnFlameParticle until its duration is over.
 */
#include "effect/fire/ground_flames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/upper_pillar.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

float EaseQuickSqrt25(double x) {
    // The curve is finished after a quarter of the time: x = 0.0625 gives 0.5, and from 0.25 on it
    // stays at 1.
    return x < 0.25 ? static_cast<float>(std::sqrt(x / 0.25)) : 1.0f;
}

CBillboard* SpawnFlameParticle(const float* position, std::uint32_t colour, float width,
                               float height, double life) {
    const float k = (0.4f + 0.2f * U()) * width;
    CBillboard* made = Register("smoke_00", new CBillboard(life, Start(position, k, 0, colour), 5));
    if (made == nullptr) return nullptr;
    const float theta = U() * kTwoPi;
    const float r = 5 * U();
    const float hx = r * std::cos(theta) * width;
    const float hz = r * std::sin(theta) * width;
    const float g = -1.3f - 0.3f * U();
    const float w = (2 + 0.5f * U()) * width;
    float d[3];
    RandomDirection(d);
    const auto t = static_cast<float>(life);
    // Each particle is thrown outwards by up to 5 x `width`, and the negative `g` pulls it back
    // towards the axis, so the flame bulges and then closes. Dividing by `t` and its square keeps
    // this shape the same for any life, which must not be 0.
    SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear,
               {(d[0] * width + hx) / t, 0.8f * height / t, (d[2] * width + hz) / t},
               {g * hx / (t * t), w / (t * t), g * hz / (t * t)});
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2.4f * k, 2.4f * k});
    Envelope(*made, 0.2f, 0.6f);
    made->zEnable = 1;
    return made;
}

efEffect::CGroundFlame* CreateGroundFlame(const EffectRequest& request, std::uint32_t colour,
                                          bool strong) {
    const std::int32_t n = effect_rows::WholeValueOf(request);
    // The sign of the value picks the direction and its size the number of columns: -4 with an
    // angle entry of 2 gives a step of -2 and four columns.
    const float step = n < 0 ? -request.angles[0] : request.angles[0];
    return new efEffect::CGroundFlame(request.position.data(), step, request.scale, colour,
                                      static_cast<std::uint32_t>(std::abs(n)), strong,
                                      request.startTime);
}

namespace efEffect {

CGroundFlame::CGroundFlame(const float* position_, float step_, float size_, std::uint32_t colour_,
                           std::uint32_t count_, bool strong_, double startTime)
    : CEffect(5, /*updateMask=*/1, /*drawMask=*/1, startTime, 0),
      step(step_),
      size(size_),
      colour(colour_),
      count(count_),
      strong(strong_ ? 1 : 0) {
    std::copy_n(position_, 3, position.begin());
}

CGroundFlame::~CGroundFlame() {
    columns.clear();
    resources.Clear();
}

bool CGroundFlame::Update(double dt) {
    // When this effect's update group is off the step counts as 0, so the columns stand still and
    // no new ones are due.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    for (auto& column : columns) {
        if (!column) continue;
        column->time += d;
        // A finished column leaves an empty slot rather than being erased, which keeps the loop
        // valid; other users of the list must skip the empty slots.
        if (!column->Update(d)) column.reset();
    }
    const double t = time;
    // New columns are lit after the loop above, because LightColumn already gives them their right
    // age and they would otherwise advance twice. The second test of `lit` stops a long step from
    // lighting more than `count`.
    if (lit < count)
        for (std::int64_t i = EmissionTicks(t, d, interval); i > 0 && lit < count; --i)
            LightColumn(t);
    // Signed, so that a row of no columns still ends after one column's life.
    return t < (static_cast<double>(count) - 1) * interval + columnLife;
}

void CGroundFlame::LightColumn(double t) {
    const auto c = static_cast<float>(lit);
    // Columns stand 1.5 x step x size apart along x: with step 1 and size 2 they are at 0, 3 and
    // 6.
    const float at[3] = {position[0] + step * size * 1.5f * c, position[1] + 0.3f, position[2]};
    SBillboardParam param = Start(at, size, 0, 0, 0xffffffff);
    param.anchor = {0, 1.0f};
    auto column = std::make_unique<CBillboard>(columnLife, param, 5);
    // Column c was due at c x interval, so one lit late starts with the time it has missed.
    column->time = t - interval * c;
    const float m = strong != 0 ? 1.2f : 1.0f;
    // Only the first quarter of the column's life is spent growing; a strong column of size 2 ends
    // 2.4 wide and 3.6 high.
    SetChannel(column->sizeChannel, TweenVec2To, EaseQuickSqrt25, {m * size, 1.5f * m * size});
    columns.push_back(std::move(column));
    new CFlame(at, 1.5f * size, 3 * size, colour);
    PlaySoundEffect("ef064", 100, 0);
    for (int i = 0; i < 2; ++i) {
        const float y = 2.8f * size * (0.8f + 0.4f * U());
        SpawnWindSwirl(0.8, at, 0.4f * y, y, colour, 5);
        SpawnWindSwirl(0.8, at, 0.2f * y, 0.7f * y, colour, 5);
    }
    if (strong != 0) new CUpper(at, 1.2f * size, 0xc8c85032, 1.0f, false, 5);
    // The count rises last, since the place and age above use the old value; a strong row adds one
    // more sound with its final column.
    if (++lit == count && strong != 0) PlaySoundEffect("ef063", 100, 0);
}

void CGroundFlame::CollectRecords(std::vector<SEffectRect>& records) {
    for (const auto& column : columns) {
        if (!column) continue;
        SEffectRect rect;
        // GetRect writes through a pointer to the record's first coordinate, so the fields from x0
        // on must stay in one run.
        column->GetRect(&rect.x0);
        records.push_back(rect);
    }
}

CFlame::CFlame(const float* position_, float width_, float height_, std::uint32_t colour_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      width(width_),
      height(height_),
      colour(colour_) {
    std::copy_n(position_, 3, position.begin());
}

bool CFlame::Update(double dt) {
    const double t = time;
    // Particles due in the last update are still made, and they live on for their own particleLife
    // after the flame has ended.
    for (std::int64_t i = EmissionTicks(t, dt, interval); i > 0; --i)
        SpawnFlameParticle(position.data(), colour, width, height, particleLife);
    return t < duration;
}

}  // namespace efEffect
