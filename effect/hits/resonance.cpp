/*
 * Sends coloured waves out from a point over time, and also builds two one-shot hits. CResonance
 * counts the ticks its clock has crossed and turns them into rings and tubes, with `step` both
 * picking the colours and deciding when to end. The spark hit and the white flash keep no object
 * of their own: they create their parts at once and stagger them with negative start times. The
 * row functions start these at the request's position and scale and return null.
 */
#include "effect/hits/resonance.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/combo_burst.h"
#include "effect/hits/weapon_hits.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kParticleLayer = 5;
constexpr double kWaveInterval = 0.09;
constexpr double kWaveLife = 0.4;
// The tube's colours keep this share of the wave colour's alpha.
constexpr float kTubeAlpha = 0.625f;

constexpr std::array<std::uint32_t, efEffect::CResonance::kWaves> kWaveColours = {
    0xC8C83232, 0xC8C86432, 0xC8969632, 0xC832C832, 0xC86464C8, 0xC83232C8, 0xC8643296};

void SetColourTarget(CBillboard& ring, std::uint32_t argb) {
    const std::array<float, 4> to = ColourFractions(argb);
    SetChannel(ring.colourChannel, TweenVec4To, EaseLinear, {to[0], to[1], to[2], to[3]});
}

// A short tube that widens and flattens while it turns by pi/20, fading out
// upwards; false when its mesh cannot be made (the tube is then left bare).
bool SpawnWaveTube(const float* position, float size, std::uint32_t colour) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.scale = {0.4f * size, 0.3f * size, 0.4f * size};
    param.angle = U() * kTwoPi;
    // An alpha of 0xC8 is 200, so the tube gets 125. The top's alpha is cleared further down,
    // which makes the upward fade.
    param.topColour = param.bottomColour = ScaleAlpha(colour, kTubeAlpha);
    param.uvRect = {0, 0, 4, 1};
    auto* tube = new CEffectModel(kWaveLife, param, kParticleLayer);
    // The model is not deleted on failure. The false result tells SendWave that the ring has no
    // finished tube to match.
    if (!tube->mesh.CreateCylinder(24, 1.3f, 1.0f)) return false;
    GetEffectTexture(tube->texture, "effect01");
    tube->param.topColour &= 0x00FFFFFFu;
    SetChannel(tube->scaleChannel, TweenVec3To, EaseLinear, {2 * size, 0.1f * size, 2 * size});
    // The channel takes an end value and not a step, so the random starting angle has to be added
    // in.
    SetChannel(tube->angleChannel, TweenFloatTo, EaseLinear, {param.angle + 0.15707964f});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
    tube->cullCCW = 0;
    return true;
}

// A camera-facing flash on the particle layer, delayed by `delay`.
CBillboard* SpawnFlash(const char* texture, const float* position, double life, float half,
                       std::uint32_t colour, double delay) {
    CBillboard* flash =
        NewBillboard(texture, life, Start(position, half, 0, colour), kParticleLayer);
    if (flash != nullptr) flash->time = -delay;
    return flash;
}

}  // namespace

std::uint32_t ResonanceColour(std::int32_t step) {
    const std::int32_t n = efEffect::CResonance::kWaves;
    // The second modulo folds negative steps in: -1 % 7 is -1, plus 7 is 6, the last entry. Step 7
    // gives 0 + 7 and then 0, the first.
    return kWaveColours[static_cast<std::size_t>(((step % n) + n) % n)];
}

namespace efEffect {

CResonance::CResonance(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/5),
      position{position_[0], position_[1], position_[2]},
      size(size_) {}

bool CResonance::Update(double dt) {
    // Both limits matter: a long frame can owe more ticks than there are waves left, and the test
    // on `step` drops the surplus. Waves sent in the same frame get no time offset from each
    // other.
    for (std::int64_t n = EmissionTicks(time, dt, kWaveInterval); n > 0 && step < kWaves; --n)
        SendWave();
    return step < kWaves;
}

// The ring turns towards the next colour of the table; once the tube stands
// it aims at that colour with the tube's reduced alpha, so ring and tube fade
// out together.
void CResonance::SendWave() {
    const std::uint32_t c0 = ResonanceColour(step);
    // This wraps, so the seventh wave turns towards the first colour.
    const std::uint32_t c1 = ResonanceColour(step + 1);
    CPrimitive* ring =
        SpawnFlatRing(position.data(), kWaveLife, 0.64f * size, 3.2f * size, c0, kParticleLayer);
    if (ring != nullptr) SetColourTarget(*ring, c1);
    // The tube call stands first so that it runs even without a ring; with the operands swapped, a
    // null `ring` would skip the tube as well. For step 0 the new target is 0x7DC86432.
    if (SpawnWaveTube(position.data(), size, c0) && ring != nullptr)
        SetColourTarget(*ring, ScaleAlpha(c1, kTubeAlpha));
    // The wave counts even when one of its parts could not be made, so the effect still comes to
    // its end.
    ++step;
}

}  // namespace efEffect

void SpawnSparkHit(const float* position, float size, double delay) {
    // The whole hit shares this offset. With a `delay` of 0.15 the waves start at 0.25 and 0.32 s,
    // the flashes at 0.25 and 0.3 s, and the sounds at 0.25 s.
    const double d = delay + 0.1;
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave =
                SpawnWaveModelOnTop(position, 0x506464C8, 2 * size, 0x64969632, 1.0f, 0.4))
            wave->time = -(0.07 * i + d);
    for (int j = 0; j < 2; ++j)
        if (CBillboard* flash = SpawnFlash("hit1", position, 0.2, 0, 0xC8A0A032, 0.05 * j + d)) {
            // The flash is created with size 0, so this growth is what makes it visible.
            SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {1.4f * size, 1.4f * size});
            Envelope(*flash, 0, 0.7f);
        }
    SpawnHitSparks(position, 0xC8FFD700, 0.1f, 0.7f * size, 1.0, d);
    SpawnBoltSparks(position, 0.6f * size, d, 0.1);
    PlaySoundEffect("ef044", 100, d);
    PlaySoundEffect("ef048", 100, d);
}

void SpawnWhiteFlash(const float* position, float size) {
    // A third of the 0.13 s life, so the flashes overlap. The first texture starts at 0, 0.043 and
    // 0.087 s, the second 0.104 s after its partner, and the last flash is over at about 0.32 s.
    constexpr double kGap = 0.043333333333333335;
    for (int i = 0; i < 3; ++i) {
        if (CBillboard* flash = SpawnFlash("circle_02", position, 0.13, size, 0xFFFFFFFF, kGap * i))
            Envelope(*flash, 0.2f, 0.9f);
        if (CBillboard* flash =
                SpawnFlash("circle_11", position, 0.13, size, 0xA0FFFFFF, 0.104 + kGap * i))
            Envelope(*flash, 0.2f, 0.9f);
    }
}

namespace effect_rows {

CEffect* WhiteFlashRow(const EffectRequest& r) {
    SpawnWhiteFlash(r.position.data(), r.scale);
    return nullptr;
}

CEffect* ResonanceRow(const EffectRequest& r) {
    const float* p = r.position.data();
    new efEffect::CResonance(p, r.scale);
    SpawnPrimitivePuff("circle_11", p, 0.4, 4 * r.scale, 0x64FFFFFF, nullptr);
    // This second pulse is kept in a variable because its clock has to be set back. A null result
    // just means one pulse fewer.
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", p, 0.4, 4 * r.scale, 0x64FFFFFF, nullptr))
        late->time = -0.08;
    for (const char* sound : {"ef109", "ef805", "se910", "se911", "ef060", "ef073"})
        PlaySoundEffect(sound, 100, 0);
    return nullptr;
}

// With the 0.1 s built into the hit, the strikes begin at 0.1 and 0.25 s. The second therefore
// starts while the first one's flashes, which last until 0.35 s, are still running.
CEffect* SparkHitRow(const EffectRequest& r) {
    SpawnSparkHit(r.position.data(), r.scale, 0.0);
    SpawnSparkHit(r.position.data(), r.scale, 0.15);
    return nullptr;
}

}  // namespace effect_rows
