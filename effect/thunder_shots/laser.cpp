/*
 * Builds a laser and a talisman out of short-lived particles. The laser's constructor makes one
 * beam quad that lasts the whole duration and animates through its own channels; after that Update
 * only counts time and leaves a ring and a tube at the fixed muzzle on each due tick. The talisman
 * is a single call that starts everything at once and staggers it with delays, and its jump
 * follows the overshoot curve defined first.
 */
#include "effect/thunder_shots/laser.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/hits/combo_burst.h"
#include "effect/thunder_shots/railgun.h"
#include "effect/toolkit/ball_ring.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "platform/gpu/math.h"

// The two halves meet at 3 when c = 0.5, so the motion has no jump. x = 0.15 gives c = 0.25 and
// about 2.12; x = 0.45 gives c = 0.75, bend 0.5 and 2.5. x must not be negative, or the square
// root is not a number.
float CurveOvershootThree(double x) {
    const double c = std::min(1.0, x * 1.6666666666666667);
    if (c < 0.5) return static_cast<float>(3 * std::sqrt(2 * c));
    const double bend = 2 * c - 1;
    return static_cast<float>(3 - 2 * bend * bend);
}

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kMuzzleInterval = 0.05;
// Six times the interval, so about six rings and tubes overlap at the muzzle in steady fire.
constexpr double kMuzzleLife = 0.3;

}  // namespace

CLaser::CLaser(const float* position_, float angle, float length_, float width_, double duration_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, /*mode: the end*/ 3),
      duration(duration_),
      direction{std::sin(angle), 0, std::cos(angle)},
      length(length_),
      width(width_) {
    std::copy_n(position_, 3, position.begin());
    // The quad hangs from the muzzle: pivot (0, 1) puts its whole height on
    // one side of the position, and the height runs along the direction.
    SBillboardParam start = Start(position.data(), 0, length, 0, 0xffffffff);
    start.anchor = {0, 1};
    // The v range grows with length / width so that the texture keeps its proportions on beams of
    // differing shape: 40 by 4 gives 2.5. The width must not be 0.
    start.uvRect = {0.75f, 0, 1, 0.25f * length / width};
    auto* beam = Register("beam_02", new CPrimitive(start, kPartLayer, /*lieAcrossAxis=*/1,
                                                    direction.data(), duration));
    // Without the quad the laser still runs and leaves its muzzle effects.
    if (beam == nullptr) return;
    beam->faceEye = 1;
    // Opens within 5 % of the life and closes in its last 10 %.
    SetChannel(beam->sizeChannel, TweenVec2To, RailgunCurve, {0.5f * width, length});
    // Both v edges move by the same -5, so the texture slides along the beam without stretching.
    SetChannel(beam->uvRectChannel, TweenVec4By, EaseLinear, {0, -5, 0, -5});
}

bool CLaser::Update(double dt) {
    const double last = 0.9 * duration;
    const double previous = time - dt;
    if (previous < last) {
        // Counts the 0.05 s boundaries crossed in this frame, so a slow frame catches up: from
        // 0.04 to 0.16 s there are 3. Those rings all start together.
        const auto ticks = static_cast<std::int64_t>(std::trunc(time / kMuzzleInterval) -
                                                     std::trunc(previous / kMuzzleInterval));
        for (std::int64_t k = 0; k < ticks; ++k) {
            // Stops a long frame from firing past the 90 % mark. With duration 1, a step from 0.88
            // to 0.98 has 2 ticks; the first is tested at 0.88 and fires, the second at 0.93 and
            // is dropped.
            if (previous + kMuzzleInterval * double(k) > last) break;
            MuzzleRing();
            FlameTube();
        }
    }
    return time < duration;
}

void CLaser::MuzzleRing() {
    const float w = 0.8f * width;
    auto* ring =
        Register("circle_02", new CPrimitive(Start(position.data(), 0, 0, 0x78c86432), kPartLayer,
                                             /*lieAcrossAxis=*/1, direction.data(), kMuzzleLife));
    if (ring == nullptr) return;
    ring->faceEye = 1;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot4, {1.1f * w, 1.1f * w});
    Envelope(*ring, 0, 0.7f);
}

void CLaser::FlameTube() {
    const float w = 0.8f * width;
    const float spin = kTwoPi * U();
    SEffectModelParam param;
    param.position = position;
    param.scale = {0.7f * w, 4 * w, 0.7f * w};
    param.angle = spin;
    param.topColour = param.bottomColour = 0x64c86432;
    param.uvRect = {0, 0, 3, 1};
    auto* tube = new CEffectModel(kMuzzleLife, param, kPartLayer);
    // A tube without a mesh has nothing to show, so it is discarded before it is set up any
    // further.
    if (!tube->mesh.CreateCylinder(12, 1.5f, 1.0f)) {
        delete tube;
        return;
    }
    GetEffectTexture(tube->texture, "effect09");
    // Only the top colour loses its alpha; the bottom keeps 0x64, so the flame thins out along the
    // tube.
    tube->param.topColour &= 0x00FFFFFFu;
    // The tube widens while its height shrinks to nothing: at width 5, w is 4 and the scale runs
    // from (2.8, 16, 2.8) to (4, 0, 4).
    SetChannel(tube->scaleChannel, TweenVec3To, EaseLinear, {w, 0, w});
    SetChannel(tube->angleChannel, TweenFloatTo, EaseLinear, {spin + 0.15707964f});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
    tube->axis = direction;
    tube->lieAcrossAxis = 1;
}

}  // namespace efEffect

void SpawnShikigami(const float* position, float size) {
    using namespace particle_recipe;
    const float target[3] = {position[0], position[1] + size, position[2]};
    // At size 0 the way up has no length and normalises to the zero vector;
    // the quad's frame then falls back to an unturned one, so its corners
    // stay finite (and the talisman has no size to show).
    const gpu::Vector3 up = gpu::Vec3Normalize(
        {target[0] - position[0], target[1] - position[1], target[2] - position[2]});
    const float axis[3] = {up.x, up.y, up.z};
    if (auto* paper = Register("shikigami", new CPrimitive(Start(position, 0, 0, 0xffffffff), 2,
                                                           /*lieAcrossAxis=*/1, axis, 1.0))) {
        paper->faceEye = 1;
        // The curve's peak of 3 carries the paper to three times `size` above the start before it
        // settles at `target`, 0.6 s into its life of 1 s.
        SetChannel(paper->positionChannel, TweenVec3To, CurveOvershootThree,
                   {target[0], target[1], target[2]});
        SetChannel(paper->sizeChannel, TweenPopSize, EaseLinear, {0.5f * size, 0.5f * size});
        Envelope(*paper, 0, 0.9f);
    }
    // Flashes, motes and sounds share the 0.7 s delay, after the paper has settled and before it
    // ends; change these values together. Only the white flash has its sound on, so the pair does
    // not sound twice.
    auto* red = new efEffect::CCombo(position, size, 0x643232c8, 0x783232c8, /*soundOn=*/0, 5);
    red->time = -0.7;
    auto* white = new efEffect::CCombo(position, size, 0x32ffffff, 0x3cffffff, /*soundOn=*/1, 2);
    white->time = -0.7;
    SpawnBallRing(position, 0xc83232c8, size, 5, 0.7);
    PlaySoundEffect("ef082", 100, 0.7);
    PlaySoundEffect("ef109", 100, 0.7);
}
