/*
 * Runs a whirlwind model on one clock, with lightning and rising stones around it while the field
 * goes dark. The constructor loads the model invisible and measures its radius and height, which
 * later place the bolts. Update waits 0.8 s, then works with a second clock that starts there for
 * the fades and the windows of bolts and stones. The destructor releases the camera hold and fades
 * the field back.
 */
#include "effect/ice_wind_stone/tempest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/engine/effect_camera.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/screen_fades.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_model.h"
#include "vlib/path_table.h"

using namespace particle_recipe;

namespace {

constexpr double kStill = 0.8;  // nothing happens before this
constexpr double kEnd = 7.0;
constexpr double kBoltPeriod = 0.2;
constexpr double kStonePeriod = 0.1;

// True in the update that brought the clock across `mark`.
bool Passing(double clock, double dt, double mark) {
    return clock >= mark && clock - dt < mark;
}

// Period boundaries the clock crossed in this update. The floors are
// signed, so that a clock still below the period's first multiple after
// going back by dt counts as it should, not as a huge unsigned number.
std::int64_t StreamTicks(double clock, double dt, double period) {
    return static_cast<std::int64_t>(std::floor(clock / period)) -
           static_cast<std::int64_t>(std::floor((clock - dt) / period));
}

CModel* ModelOf(const SEffectFieldModel& holder) {
    return holder.fieldMap ? holder.fieldMap->model : nullptr;
}

}  // namespace

namespace efEffect {

CTempest::CTempest(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    CreateEffectFieldMap(mesh, "eftest_tornad", path_category::kEffectMesh, false);
    // Taken before the early return below, so that the release in the destructor has a hold to
    // match even when the model did not load.
    ++GetEffectCameraTrack().useCount;
    CModel* model = ModelOf(mesh);
    if (model == nullptr) return;
    // Keeps the model unseen through the still phase, since Update does not reach FadeMesh before
    // 0.8 s.
    SetModelAlpha(mesh, 0);
    model->SetWorldMatrix(
        gpu::MatrixMultiply(gpu::MatrixScaling(size, size, size),
                            gpu::MatrixTranslation(position[0], position[1], position[2])));
    if (model->object != nullptr) model->object->SetAnimation(0, 0);
    const float dx = mesh.boundsMax.x - mesh.boundsMin.x;
    const float dy = mesh.boundsMax.y - mesh.boundsMin.y;
    const float dz = mesh.boundsMax.z - mesh.boundsMin.z;
    // Half the diagonal of the footprint, scaled: extents of 6 and 8 at size 1 give 5. Radius and
    // height stay unset without a model, but Update then stops before using them.
    radius = 0.5f * size * std::sqrt(dx * dx + dz * dz);
    height = size * dy;
    PlaySoundEffect("ef077b", 100, 0);
}

CTempest::~CTempest() {
    ReleaseCameraTrackHold();
    CFieldFade::Create(1.0, 1.0f, 0.0);
    mesh.fieldMap.Reset();
}

bool CTempest::Update(double dt) {
    if (ModelOf(mesh) == nullptr || time >= kEnd) return false;
    if (time < kStill) return true;
    if (Passing(time, dt, 0.8)) {
        PlaySoundEffect("ef117b", 100, 0);
        PlaySoundEffect("ef940b", 100, 0);
    }
    if (Passing(time, dt, 3.1333333333333337)) PlaySoundEffect("ef077b", 100, 0);
    if (Passing(time, dt, 4.3)) PlaySoundEffect("ef940b", 100, 0);
    if (Passing(time, dt, 5.466666666666667)) PlaySoundEffect("ef077b", 100, 0);
    const double tau = time - kStill;
    FadeMesh(tau);
    // The field darkens to black over one second.
    if (Passing(tau, dt, 0.7)) CFieldFade::Create(1.0, 0.0f, 0.0);
    // Bolts run from 2.2 to 5.7 s of the effect's time and stones from 2.2 to 4.3 s. The two
    // streams count on different clocks, but the 0.8 s between them is a whole number of both
    // periods, so the rates are the same as on one clock.
    if (tau >= 1.4) {
        if (tau < 4.9) {
            for (std::int64_t k = StreamTicks(tau, dt, kBoltPeriod); k > 0; --k) Lightning();
        }
        if (tau < 3.5) {
            for (std::int64_t k = StreamTicks(time, dt, kStonePeriod); k > 0; --k) RaiseStone();
        }
    }
    return true;
}

// Fades in from the top down over 2 s, stays whole for 3 s, then fades
// from the foot up.
void CTempest::FadeMesh(double tau) {
    // Both ramps meet the solid phase at the same pair: at 2 s and again at 5 s, top is 3 and the
    // lower value 1. Changing the 1.5 or the times in one branch alone would make the fade jump.
    if (tau < 2) {
        const auto top = static_cast<float>(1.5 * tau);
        SetModelAlphaGradient(mesh, top - 2, top);
    } else if (tau < 5) {
        SetModelAlpha(mesh, 1);
    } else {
        const auto top = static_cast<float>(1.5 * (7 - tau));
        SetModelAlphaGradient(mesh, top - 2, top);
    }
}

void CTempest::Lightning() {
    const float a = U() * kTwoPi;
    // Runs from 0.7 radius down to 0.1 radius as the draw goes from 0 to 1, so with radius 10 a
    // bolt stands 1 to 7 from the axis.
    const float d = 0.7f * radius + U() * (0.1f * radius - 0.7f * radius);
    const float base[3] = {position[0] + std::cos(a) * d, position[1],
                           position[2] + std::sin(a) * d};
    const float top[3] = {base[0], base[1] + height, base[2]};
    const float middle[3] = {base[0], base[1] + height / 2, base[2]};
    // Two bolts share the same three points, one half as wide as the other.
    for (const float width : {1.0f, 0.5f})
        new CLightningVolt(top, middle, base, width, /*jitter=*/0, /*segments=*/0, /*life=*/0.7);
}

void CTempest::RaiseStone() {
    const double life = (0.8 + 0.4 * Unit()) * 3;
    const float s1 = 0.6f + 0.3f * U();
    const float s2 = (0.7f + 0.7f * U()) * s1;
    // The depth follows the vertical scale, so a taller stone starts lower. Adding the same depth
    // to the distance passed below puts the end 120 above the position whatever the scale: s2 =
    // 0.75 starts 30 under and is given 150.
    const float sunk = 40 * s2;
    const float a = U() * kTwoPi;
    // The square root counters crowding at the centre, and the other factor varies the outer limit
    // between 48 and 80. The effect's size plays no part here.
    const float reach = (80 - 32 * U()) * std::sqrt(U());
    const float start[3] = {position[0] + std::cos(a) * reach, position[1] - sunk,
                            position[2] + std::sin(a) * reach};
    const char* name = RawBit() ? "effect\\space_stone02" : "effect\\space_stone01";
    const float spin = U() * 2.4f * kPi - 1.2f * kPi;
    const float scale[3] = {s1, s2, s1};
    new CCatasStone(name, scale, start, sunk + 120, spin, life);
    PlaySoundEffect(RawBit() ? "ef060" : "ef073", 100, 0);
}

}  // namespace efEffect

namespace effect_rows {

CEffect* TempestRow(const EffectRequest& r) {
    // The request's scale is cut to 0.6, and both the model matrix and the measured radius and
    // height follow from that.
    new efEffect::CTempest(r.position.data(), 0.6f * r.scale);
    return nullptr;
}

}  // namespace effect_rows
