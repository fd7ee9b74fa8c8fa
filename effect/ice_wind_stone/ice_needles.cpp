/*
 * Runs timed effect objects that light crystals, glows and swirls and report hit rectangles. A
 * row's Update counts elapsed intervals and calls LightNeedle for each needle that is due; this
 * adds one owned column carrier for the rectangle and spawns models and billboards that the row
 * does not keep. A crystal reaches BurstIceCrystal through its life-end hook. CIceSpecial uses the
 * same carrier scheme for one hanging rectangle. Both Update methods expect `time` to be advanced
 * already by whoever drives them, and CollectRecords reports only what Update has built so far.
 */
#include "effect/ice_wind_stone/ice_needles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kIceColour = 0x006464c8;
constexpr int kCrystals = 5;
// Each crystal's lean, in steps of the row direction's x, and its height in
// needle widths: the middle one is the tallest, the outer ones lean most.
constexpr float kCrystalLean[kCrystals] = {0, -1, 1, -2, 2};
constexpr float kCrystalHeight[kCrystals] = {2.3f, 1.5f, 1.5f, 1.0f, 1.0f};

// Advances the owned carriers by `d` and drops the ones that ended.
void AdvanceColumns(std::vector<std::unique_ptr<CBillboard>>& columns, double d) {
    for (std::unique_ptr<CBillboard>& column : columns) {
        if (!column) continue;
        column->time += d;
        // An ended carrier leaves a null slot instead of being erased, so the vector never
        // shrinks; CIceSpecial relies on that to build its carrier only once.
        if (!column->Update(d)) column.reset();
    }
}

// Appends without clearing `records`, so several effects can fill one list.
void CollectColumns(const std::vector<std::unique_ptr<CBillboard>>& columns,
                    std::vector<SEffectRect>& records) {
    for (const std::unique_ptr<CBillboard>& column : columns) {
        if (!column) continue;
        SEffectRect rect;
        column->GetRect(&rect.x0);
        records.push_back(rect);
    }
}

}  // namespace

namespace efEffect {

// A count of 0 is raised to 1: LightNeedle divides by `count`, and Update takes `count - 1` of an
// unsigned number, which would wrap.
CIceNeedle::CIceNeedle(const float* position_, std::uint32_t count_, bool registered,
                       double startTime, float lean_, float size_)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, registered ? 5 : 0),
      lean(lean_),
      size(size_),
      count(std::max<std::uint32_t>(count_, 1)) {
    std::copy_n(position_, 3, position.begin());
    // The 9 keeps the length at 3 or more, so a zero lean divides cleanly. A lean of 4 gives
    // length 5 and direction (0.8, 0.6, 0).
    const float length = std::sqrt(lean * lean + 9);
    direction = {lean / length, 3 / length, 0};
    HoldIceTextures(resources);
}

CIceNeedle::~CIceNeedle() {
    // The explicit Clear below runs before the member destructors, so the carriers are dropped by
    // hand first; otherwise they would outlive the resources.
    columns.clear();
    resources.Clear();
}

bool CIceNeedle::Update(double dt) {
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    // Existing carriers move before new ones are lit: LightNeedle gives a new carrier its full
    // age, and advancing it afterwards would count `d` twice.
    AdvanceColumns(columns, d);
    const double t = time;
    if (lit < count) {
        // Counts the multiples of 0.18 s passed between t - d and t, so a slow frame can light
        // several needles: from 0.15 to 0.40 s the floors are 0 and 2, and two are due.
        std::int64_t due = static_cast<std::int64_t>(std::floor(t / kInterval)) -
                           static_cast<std::int64_t>(std::floor((t - d) / kInterval));
        // The first needle does not wait for a boundary: from 0.01 to 0.03 s both floors are 0,
        // yet one is lit.
        if (lit == 0) due = std::max<std::int64_t>(due, 1);
        for (; due > 0 && lit < count; --due) LightNeedle(t);
    }
    // Every update from then on; the sound's repeat block thins it out.
    if (t >= kNeedleLife) PlaySoundEffect("ef095", 100, 0);
    // The last needle is due at (count - 1) * 0.18 s and gets its whole life: five needles run for
    // 0.72 + 0.8 = 1.52 s.
    return t < double(count - 1) * kInterval + kNeedleLife;
}

// Builds needle number `lit`, counted from 0. Its width, position and age all derive from `lit`,
// which therefore goes up only at the very end.
void CIceNeedle::LightNeedle(double t) {
    const auto c = static_cast<float>(lit);
    // Widths rise along the row to the full size: five needles get 0.6, 0.7, 0.8, 0.9 and 1 times
    // `size`, a single one 2 / 2 = 1.
    const float w = size * (c + 1 + float(count)) / (2 * float(count));
    const float at[3] = {position[0] + 1.5f * lean * w * c, position[1] + 0.3f, position[2]};
    // Time since the needle was due, not since this call, so a late frame does not shift its
    // animation: number 2, due at 0.36 s and lit at 0.40 s, starts 0.04 s old.
    const double age = t - kInterval * lit;

    SBillboardParam column = Start(at, w, 0, 0, 0xffffffff);
    if (lean != 0) column.position[0] += 0.8f * lean * w;
    column.anchor = {0, 1};
    auto carrier = std::make_unique<CBillboard>(kNeedleLife, column, kLayer);
    carrier->time = age;
    // The height 3.45 w is half of the tallest crystal's 3 * 2.3 w = 6.9 w. A leaning needle gets
    // a wider column, already moved towards the side its crystals tip to.
    SetChannel(carrier->sizeChannel, TweenVec2To, EaseQuickSqrt20,
               {(lean == 0 ? 1.5f : 2.1f) * w, 3.45f * w});
    columns.push_back(std::move(carrier));

    // The minus sign tips the fan to the side of the lean: for lean 1 the middle axis (0, 0.95)
    // becomes about (0.28, 0.91). With lean 0, direction[0] is 0 as well, so all five crystals
    // stand upright on one line.
    const float turn = -0.3f * lean;
    for (int j = 0; j < kCrystals; ++j) {
        SEffectModelParam param;
        std::copy_n(at, 3, param.position.begin());
        // Born with height 0; the scale channel below raises it to 3 w for the outer crystals and
        // up to 6.9 w for the middle one.
        param.scale = {w, 0, w};
        param.topColour = param.bottomColour = kIceColour;
        param.uvRect = {0, 0, 2, 3};
        auto* crystal = new CEffectModel(kNeedleLife, param, kLayer);
        crystal->time = age;
        const float ax = kCrystalLean[j] * direction[0], ay = direction[1];
        crystal->axis = {ax * std::cos(turn) - ay * std::sin(turn),
                         ax * std::sin(turn) + ay * std::cos(turn), direction[2]};
        crystal->lieAcrossAxis = 1;
        const std::uint32_t segments = 3 + (RawBit() ? 1u : 0u);
        if (!crystal->mesh.CreateSphere(segments, 2, 0, kPi)) {
            delete crystal;
            continue;
        }
        GetEffectTexture(crystal->texture, "ice_00");
        crystal->onLifeEnd = BurstIceCrystal;
        // Truncated to a whole number: w = 1.7 gives 3, and a w below 0.5 gives 0, for which
        // BurstIceCrystal throws neither darts nor shards.
        crystal->onLifeEndValue = static_cast<std::uint32_t>(2 * w);
        crystal->mesh.SetAlphaGradient(255, -240, EaseLinear);
        SetChannel(crystal->alphaChannel, TweenFloatTo, EaseAlwaysOne, {1});
        const float u0 = 0.1f * U();
        const float v0 = 0.1f + 0.2f * U();
        SetChannel(crystal->uvRectChannel, TweenVec4To, EaseLinear, {u0, v0, 2, 3});
        SetChannel(crystal->scaleChannel, TweenVec3To, EaseQuickSqrt20,
                   {w, 3 * w * kCrystalHeight[j], w});
    }

    for (const std::uint32_t colour : {0xa0643296u, 0xa06464c8u}) {
        if (CBillboard* glow =
                NewBillboard("ball_02", kNeedleLife, Start(at, 1.4f * w, 0, colour), kLayer))
            Envelope(*glow, 0.1f, 0.9f);
    }
    const float y = 2.8f * w * (0.8f + 0.4f * U());
    SpawnWindSwirl(kNeedleLife, at, 0.4f * y, y, 0xb4ffffff, 2);
    SpawnWindSwirl(kNeedleLife, at, 0.2f * y, 0.7f * y, 0xb4ffffff, 2);
    PlaySoundEffect("ef051", 100, 0);
    ++lit;
}

void CIceNeedle::CollectRecords(std::vector<SEffectRect>& records) {
    CollectColumns(columns, records);
}

CIceSpecial::CIceSpecial(double startTime, const float* top_, float length_, float width_)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/0),
      length(length_),
      width(width_) {
    std::copy_n(top_, 3, top.begin());
}

bool CIceSpecial::Update(double dt) {
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    AdvanceColumns(columns, d);
    // True only until the carrier is made, since an ended one stays as a null slot. Coming after
    // AdvanceColumns, the new carrier is not advanced in the update that makes it.
    if (columns.empty()) {
        const float at[3] = {top[0], top[1] + 0.3f, top[2]};
        SBillboardParam param = Start(at, 1.5f * width, 0, 0, 0xffffffff);
        param.anchor = {0, -1};  // hangs below its position
        auto carrier = std::make_unique<CBillboard>(kDuration, param, kLayer);
        SetChannel(carrier->sizeChannel, TweenVec2To, EaseQuickSqrt40, {3 * width, length / 2});
        columns.push_back(std::move(carrier));
    }
    return time < kDuration;
}

void CIceSpecial::CollectRecords(std::vector<SEffectRect>& records) {
    CollectColumns(columns, records);
}

}  // namespace efEffect

efEffect::CIceNeedle* CreateIceNeedle(const EffectRequest& request) {
    const std::int32_t m = effect_rows::WholeValueOf(request);
    // The sign picks the side and the magnitude the count: -3 with an angle of 0.5 gives three
    // needles of lean -0.5. A value of 0 still gives one needle.
    const float lean = m < 0 ? -request.angles[0] : request.angles[0];
    return new efEffect::CIceNeedle(request.position.data(), std::uint32_t(std::abs(m)), false,
                                    request.startTime, lean, request.scale);
}

efEffect::CIceSpecial* CreateIceSpecial(const EffectRequest& request) {
    const float s1 = 1.5f * request.scale, s2 = 2.25f * request.scale;
    const float height = 30 * request.scale;
    const std::array<float, 3>& p = request.position;
    for (int k = 0; k < 6; ++k) {
        // Row 0 stands at the full height and row 5 at the point itself; each row down starts 0.04
        // s further below zero and so begins that much later.
        const float y = p[1] + float(5 - k) / 5 * height;
        const double start = -0.04 * k;
        const float right[3] = {p[0] + s2, y, p[2]};
        const float left[3] = {p[0] - s2, y, p[2]};
        const float middle[3] = {p[0], y, p[2]};
        // The pointers can be dropped because these needles are registered in the effect list.
        // With a count of 1 there is no row offset, and the size passed is the needle's width.
        new efEffect::CIceNeedle(right, 1, true, start, 1, s1);
        new efEffect::CIceNeedle(left, 1, true, start, -1, s1);
        new efEffect::CIceNeedle(middle, 1, true, start, 0, s2);
    }
    // At scale 1 this is 22.5 + 30 = 52.5 above the point, and the area, also 52.5 long, hangs
    // back down to it.
    const float top[3] = {p[0], p[1] + 15 * s1 + height, p[2]};
    return new efEffect::CIceSpecial(request.startTime, top, 15 * s1 + height, s2);
}

bool BurstIceCrystal(CEffectModel* crystal) {
    ShatterSource source;
    DescribeShatterSource(*crystal, source);
    // Comes before the test of the end value, so a crystal too thin to throw anything still breaks
    // up.
    ShatterModel(crystal, 13.0f, source.name, crystal->layer, &source.world, &source.texture, 1.0);
    const std::uint32_t n = crystal->onLifeEndValue;
    if (n == 0) return false;
    const std::array<float, 3>& a = crystal->position;
    for (int dart = 0; dart < 2; ++dart) {
        const double life = 0.7 + 0.4 * U();
        const float size = 0.6f + 0.6f * U();
        const std::uint32_t alpha = vessik::core::random_u32() % 100 + 80;
        const float k = (0.7f + 0.6f * U()) * float(n);
        float d[3];
        RandomDirection(d);
        // The extra k lifts the end point: for a direction of unit length it lies between 0 and 2k
        // above the start, never below it.
        const float to[3] = {a[0] + d[0] * k, a[1] + d[1] * k + k, a[2] + d[2] * k};
        if (CBillboard* made = SpawnIceDartTrail(a.data(), to, alpha << 24 | 0x6464c8, size, life))
            static_cast<CBBAfter*>(made)->afterLife = life / 3;
    }
    constexpr float kShardRise[4] = {2, 2, 1, 1};
    for (const float rise : kShardRise) {
        const float q = (0.1f - 0.06f * U()) * float(n);
        const double life = 0.4 + 0.1 * Unit();
        const float phi = U() * kTwoPi;
        CBillboard* shard =
            Register("ice_01", new CBillboard(life, Start(a.data(), q, phi, 0xc86464c8), kLayer));
        if (shard == nullptr) continue;
        const float beta = U() * kTwoPi;
        const float e = (0.7f + 0.6f * U()) * float(n);
        // With n = 3 and U() at 0.5, e is 3: the shard drifts 3 sideways on a random heading and
        // climbs 6 or 3, depending on `rise`.
        SetChannel(shard->positionChannel, TweenVec3To, EaseSqrt,
                   {a[0] + std::cos(beta) * e, a[1] + rise * e, a[2] + std::sin(beta) * e});
        Envelope(*shard, 0.1f, 0.7f);
        shard->zEnable = 0;
        // Starting below zero makes each shard wait a random part of 0.15 s, so the four do not
        // leave together.
        shard->time = -0.15 * Unit();
    }
    return false;
}
