/*
 * Fires a sustained beam to one side along x, with pulses at the muzzle and lightning around it.
 * SpawnEffect104 plays the sounds, creates the flashes and all lightning volleys up front, then
 * builds a CRailgun. That object keeps an undrawn billboard which sets its end and its reported
 * area, while the visible beam is a separate registered billboard with the same life and curve.
 * Update emits muzzle pulses until the beam starts to close.
 */
#include "effect/thunder_shots/railgun.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

// Opens in the first twentieth and closes in the last tenth of a life: 0.025 gives 0.5, 0.5 gives
// 1, and 0.95 gives 0.5.
float RailgunCurve(double x) {
    if (x < 0.05) return static_cast<float>(x / 0.05);
    if (x <= 0.9) return 1.0f;
    return static_cast<float>((1 - x) / 0.1);
}

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kMuzzleInterval = 0.05;
constexpr float kDegree = 0.017453292f;

}  // namespace

CRailgun::CRailgun(const float* position_, float width_, std::uint8_t blue_, double life_,
                   float direction_, float length_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      life(life_),
      direction(direction_),
      length(length_),
      width(width_),
      blue(blue_) {
    std::copy_n(position_, 3, position.begin());
    const float* p = position.data();
    const bool back = direction < 0;

    // Begins at full length and no height; only the height opens, to 0.35 of the width, so the
    // reported area spans the whole beam from the start.
    SBillboardParam timing = Start(p, length, 0, 0, 0xffffffff);
    timing.anchor = {back ? 1.0f : -1.0f, 0};
    timer = std::make_unique<CBillboard>(life, timing, kPartLayer);
    SetChannel(timer->sizeChannel, TweenVec2To, RailgunCurve, {length, width / 2 * 0.7f});

    // The beam's long side is its y size, so it is turned a quarter to lie along x, the sign
    // choosing the side. Only its x size, the thickness, opens and closes.
    SBillboardParam beamStart = Start(p, 0, length, (back ? 90 : -90) * kDegree, 0xffffffff);
    beamStart.anchor = {0, -1};
    // A quarter of the texture spans the width, and v repeats in the same proportion along the
    // length: 150 by 3 gives 12.5, which keeps the pattern from stretching.
    beamStart.uvRect = {0.75f, 0, 1.0f, length / width * 0.25f};
    CBillboard* beam =
        Register(blue != 0 ? "beam_00" : "beam_02", new CBillboard(life, beamStart, kPartLayer));
    if (beam != nullptr) {
        SetChannel(beam->sizeChannel, TweenVec2To, RailgunCurve, {width / 2, length});
        // Both v edges move by -5, so the pattern runs along the beam without changing its size.
        SetChannel(beam->uvRectChannel, TweenVec4By, EaseLinear, {0, -5, 0, -5});
        beam->zEnable = 0;
    }
}

bool CRailgun::Update(double dt) {
    // The billboard is advanced first, and the effect ends with it; no pulse is emitted in that
    // last update.
    if (!UpdateHeldBillboard(*this, timer.get(), dt)) return false;
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    // The same 0.9 at which RailgunCurve begins to fall, so pulses stop as the beam closes.
    const double limit = 0.9 * life;
    const double prev = time - d;
    if (prev < limit) {
        // Counts the interval marks passed, so a long step catches up: from 0.04 to 0.16 s it
        // makes 3 pulses.
        const auto n = static_cast<std::int64_t>(std::trunc(time / kMuzzleInterval) -
                                                 std::trunc(prev / kMuzzleInterval));
        for (std::int64_t i = 0; i < n; ++i) {
            // Pulses caught up in one step are spread from its start, and those that would fall
            // beyond the limit are dropped.
            if (prev + kMuzzleInterval * double(i) > limit) break;
            Muzzle();
        }
    }
    return true;
}

void CRailgun::Muzzle() {
    const float s = 0.8f * width;
    const std::uint32_t ringColour = blue != 0 ? 0x78643296 : 0x78c86432;
    const std::uint32_t cylinderColour = blue != 0 ? 0x64643296 : 0x64c86432;
    const float* p = position.data();
    // For a direction of 1 or -1 this axis leans 45 degrees from upright towards the firing side;
    // ring and cylinder share it.
    const float tilted[3] = {direction, 1, 0};

    if (auto* ring = Register(
            "circle_02", new CPrimitive(Start(p, 0, 0, ringColour), kPartLayer, 0, kUpAxis, 0.3))) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot4, {1.1f * s, 1.1f * s});
        Envelope(*ring, 0, 0.7f);
        std::copy_n(tilted, 3, ring->axis.begin());
        ring->lieAcrossAxis = 1;
        ring->zEnable = 0;
    }

    const float turn = U() * kTwoPi;
    SEffectModelParam param;
    std::copy_n(p, 3, param.position.begin());
    param.scale = {0.7f * s, 4 * s, 0.7f * s};
    param.angle = turn;
    param.topColour = param.bottomColour = cylinderColour;
    param.uvRect = {0, 0, 3, 1};
    auto* cylinder = new CEffectModel(0.3, param, kPartLayer);
    // Without a mesh the cylinder is deleted before its texture and channels are set up; the ring
    // made above stays.
    if (!cylinder->mesh.CreateCylinder(12, 1.5f, 1.0f)) {
        delete cylinder;
        return;
    }
    GetEffectTexture(cylinder->texture, "effect09");
    // Clears only the alpha byte at the top, so the wall fades out from its coloured bottom edge.
    cylinder->param.topColour &= 0x00FFFFFFu;
    // The cylinder widens from 0.7 s to s while its height falls from 4 s to 0, so it collapses
    // into a flat ring.
    SetChannel(cylinder->scaleChannel, TweenVec3To, EaseLinear, {s, 0, s});
    SetChannel(cylinder->angleChannel, TweenFloatTo, EaseLinear, {turn + kPi / 20});
    SetChannel(cylinder->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
    std::copy_n(tilted, 3, cylinder->axis.begin());
    cylinder->lieAcrossAxis = 1;
    cylinder->cullCCW = 0;
    cylinder->zEnable = 0;
}

void CRailgun::CollectRecords(std::vector<SEffectRect>& records) {
    if (!timer) return;
    SEffectRect rect;
    timer->GetRect(&rect.x0);
    // The height doubles around its centre: 4 to 6 becomes 3 to 7.
    const float half = (rect.y1 - rect.y0) / 2;
    rect.y0 -= half;
    rect.y1 += half;
    records.push_back(rect);
}

}  // namespace efEffect

efEffect::CRailgun* SpawnEffect104(const EffectRequest& request) {
    using namespace particle_recipe;
    const float* p = request.position.data();
    const float s = request.scale;
    // The value carries the bits of a float, here the seconds the beam lasts.
    const double duration = std::bit_cast<float>(request.value);
    // The height serves only as a switch for the blue variant.
    const bool blue = request.height != 0;
    for (const char* sound : {blue ? "ef925c" : "ef925b", blue ? "ef077d" : "ef077c", "ef048",
                              "ef082", "ef153", "ef810", "ef931"})
        PlaySoundEffect(sound, 100, 0);

    const std::uint32_t endColour = blue ? 0x003232c8 : 0x00c83232;
    const std::uint32_t startColour = blue ? 0x00643296 : 0x00c86432;
    for (int i = 0; i < 2; ++i)
        SpawnShineFlash(p, startColour, 3 * s, endColour, 1.5 * duration, 0);

    // One volley per 0.2 s over the first 0.9 of the duration, and at least one: 2.1 s gives 9,
    // while 0.1 s still gives 1.
    const auto volleys = static_cast<std::int32_t>(std::trunc(std::max(1.0, 0.9 * duration / 0.2)));
    const char* runTexture = blue ? "thunder_00" : "thunder_04";
    const float side = request.angles[0];
    for (std::int32_t v = 0; v < volleys; ++v) {
        for (int k = 1; k <= 4; ++k) {
            const float a = static_cast<float>(k) * kPi / 8;
            const float c = std::cos(a), t = std::sin(a);
            for (const float sigma : {-1.0f, 1.0f}) {
                const float r = (2 * U() + 4) * s;
                // The added 0.7 carries even the 90 degree runs, where the cosine is about 0,
                // towards the firing side. Sigma mirrors each run above and below, and the fan
                // stays in the plane of constant z.
                const float o[3] = {side * (c + 0.7f) * r, sigma * t * r, 0};
                const float end[3] = {p[0] + o[0], p[1] + o[1], p[2] + o[2]};
                const float middle[3] = {p[0] + o[0] / 2, p[1] + o[1] / 2, p[2] + o[2] / 2};
                CLightningRun* run = CLightningRun::Create(
                    runTexture, p, middle, end, 0.2f * s, 0.8f * s,
                    static_cast<std::int32_t>(std::trunc(3 * s)), 0.3, 0.7f * s);
                if (run == nullptr) continue;
                run->taperEnds = 1;
                run->zEnable = 0;
                // All volleys are created now and held back by a negative time: v = 2 and k = 3
                // start at -0.44 s.
                run->time = -0.2 * v - 0.02 * (k - 1);
            }
        }
    }
    // The beam starts one unit lower in z than the flashes and lightning, and its length is a
    // fixed 150 whatever the scale.
    const float muzzle[3] = {p[0], p[1], p[2] - 1.0f};
    return new efEffect::CRailgun(muzzle, s, blue ? 1 : 0, duration, side, 150.0f);
}
