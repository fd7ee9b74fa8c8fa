/*
 * Stages two ground strikes. The first is an effect that drops a spinning model onto a point,
 * squashes it on landing and fades it out, with its pose worked out afresh from the elapsed time
 * in each update rather than accumulated. The landing update sets off shock rings, dust and
 * sounds. The second is a single call that queues flaring tubes and flat flashes with staggered
 * starts over the same kind of rings and dust. Both share the ring and dust helpers.
 */
#include "effect/hits/wixle_strike.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/effect_tube.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/wave_models.h"
#include "graphics/field/field_model.h"

namespace {

using namespace particle_recipe;

// Null when the holder has no field map, which is how callers detect that there is nothing to
// move.
CModel* ModelOf(const SEffectFieldModel& holder) {
    return holder.fieldMap ? holder.fieldMap->model : nullptr;
}

// Two shock rings, the second 0.07 s behind.
void ShockRings(const float* position, float scale) {
    SpawnWaveModel(position, 0x506464c8, scale, 0x64c85032, 1.0f, 0.7);
    if (CEffectModel* late = SpawnWaveModel(position, 0x506464c8, scale, 0x64c85032, 1.0f, 0.7))
        late->time = -0.07;
}

// A smoke ring started `startTime` into its course.
void Dust(const float* at, float radius, std::uint32_t colour, double interval, double startTime) {
    auto* smoke = new efEffect::CSmoke(at, /*sizeFactor=*/1.0f, /*startSpread=*/0, radius, colour,
                                       /*drift=*/nullptr, interval);
    smoke->time = startTime;
}

}  // namespace

namespace efEffect {

CWixleStrike::CWixleStrike(const float* position_, float size_, float modelScale_, float turn_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      modelScale(modelScale_),
      size(size_),
      turn(turn_) {
    std::copy_n(position_, 3, position.begin());
    CreateEffectFieldMap(model, "effect\\obj033", path_category::kMesh, /*loadAnew=*/true);
    // The zero scale keeps the model from showing at full size before the first update gives it a
    // real pose.
    if (CModel* loaded = ModelOf(model))
        loaded->SetWorldMatrix(gpu::MatrixMultiply(
            gpu::MatrixScaling(0, 0, 0),
            gpu::MatrixTranslation(position[0], position[1] + dropHeight, position[2])));
}

CWixleStrike::~CWixleStrike() {
    model.fieldMap.Reset();
}

bool CWixleStrike::Update(double dt) {
    CModel* loaded = ModelOf(model);
    // Without a model the effect ends at its first update, with no impact or sound.
    if (loaded == nullptr || time >= fall + squash + fade) return false;
    const double t = time;
    // Clamped to 1, so after the fall the model stays on the ground and stops turning; `turnSpeed`
    // is therefore the whole angle turned during the fall, not a rate.
    const auto u = static_cast<float>(std::min(1.0, t / fall));
    const float b = modelScale;
    gpu::Matrix scaling = gpu::MatrixScaling(b, b, b);
    if (t >= fall && t < fall + 0.7 * squash) {
        // Squashes flat and wide, then springs back.
        const auto v = static_cast<float>(std::sin(kPi * (t - fall) / (0.7 * squash)));
        // The sine runs 0, 1, 0 over the first 0.7 of the squash phase: at its middle the model is
        // twice as wide and half as high. The remaining 0.3 is spent at rest before the fade.
        scaling = gpu::MatrixScaling(b * (1 + v), b * (1 - 0.5f * v), b * (1 + v));
    }
    // Scale, turn, then move: translating last keeps the model turning about its own origin
    // instead of swinging round the world's.
    const gpu::Matrix world = gpu::MatrixMultiply(
        gpu::MatrixMultiply(scaling, gpu::MatrixRotationY(turn + u * turnSpeed)),
        gpu::MatrixTranslation(position[0], position[1] + (1 - u) * dropHeight, position[2]));
    loaded->SetWorldMatrix(world);
    if (t >= fall + squash)
        SetModelAlpha(model, static_cast<float>(1 - (t - fall - squash) / fade));
    // Holds just for the update whose step carries the time across `fall`, so the impact is not
    // repeated while the model lies there.
    if (t >= fall && t - dt < fall) Impact();
    return true;
}

void CWixleStrike::Impact() {
    // The dust is lifted by a quarter of its radius, which is 0.35 for size 2; the shock rings
    // stay at the point itself.
    const float raised[3] = {position[0], position[1] + 0.25f * 0.7f * size, position[2]};
    for (int i = 0; i < 2; ++i) Dust(raised, 0.7f * size, 0xa0f0f0f0, 0.015, 0.4);
    ShockRings(position.data(), 2 * size);
    for (const char* sound : {"ef060", "ef061", "ef803"}) PlaySoundEffect(sound, 100, 0);
}

}  // namespace efEffect

void SpawnTubeStrike(const float* position, float size) {
    const float s = size;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Starts fall in two groups of three, at 0, 0.05 and 0.1 s and again at 0.2, 0.25 and
            // 0.3 s, with a tube and a flash sharing each start.
            const double late = 0.05 * i + 0.2 * j;
            SEffectModelParam param;
            std::copy_n(position, 3, param.position.begin());
            // The tube begins tall with no width, then opens to 0.4 size while dropping from 1.6
            // to 0.2 size in height.
            param.scale = {0, 1.6f * s, 0};
            param.angle = kTwoPi * U();
            param.topColour = param.bottomColour = 0x3287cdeb;
            param.uvRect = {0, 0, 3, 0.8f};
            if (CEffectModel* tube =
                    NewEffectTube(0.4, param, 5, 16, 1.0f, 1.0f, "effect01", {0, 1, 0})) {
                SetChannel(tube->scaleChannel, TweenVec3To, EaseLinear,
                           {0.4f * s, 0.2f * s, 0.4f * s});
                SetChannel(tube->uvRectChannel, TweenColorTo, EaseSqrt, {0, 0, 1, 1});
                SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.6f});
                // These are the tube's own 0x87cdeb and the shock rings' end colour 0xc85032,
                // written as fractions of 255.
                SetTubeRings(*tube, {135 / 255.0f, 205 / 255.0f, 235 / 255.0f, 0},
                             {200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 0}, 0x32, 0x64);
                tube->time = -late;
            }
            const float up[3] = {0, 1, 0};
            if (auto* flash =
                    Register("Circle_11", new CPrimitive(Start(position, 0, 0, 0x64c89664), 5,
                                                         /*lieAcrossAxis=*/1, up, 0.29))) {
                SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {0.5f * s, 0.5f * s});
                Envelope(*flash, 0.2f, 0.3f);
                flash->time = -late;
            }
        }
    }
    // Rings, dust and sounds are issued once, outside the loops, so they accompany the first tube
    // and are not repeated for the second group.
    ShockRings(position, 1.5f * s);
    const float raised[3] = {position[0], position[1] + 0.0625f * s, position[2]};
    for (int i = 0; i < 2; ++i) Dust(raised, 0.5f * s, 0x78f0f0f0, 0.012, 0.2);
    for (const char* sound : {"se910", "ef060", "ef073"}) PlaySoundEffect(sound, 100, 0);
}
