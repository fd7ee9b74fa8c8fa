/*
 * Builds two kinds of impact out of short-lived effects and sprites. The red and green shear hits
 * share one helper that takes the two colours in which they differ; it sets off the wave, puffs
 * and sparks at once and leaves the slash art to an effect object, which plays its sounds on
 * construction and draws in its first update. The blast hit has no object of its own and issues
 * its parts directly. Parts that must start late get a negative time.
 */
#include "effect/hits/shear_hit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_hits.h"
#include "effect/hits/critical_hit.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

using namespace particle_recipe;

// The slash-art flashes of one shear hit: the quarter of the sheet each
// shows and its side in multiples of the hit's size.
struct ShearFlash {
    double life;
    std::int32_t layer;
    std::uint32_t colour;
    std::array<float, 4> uvRect;
    // Multiplied by the effect's size, which is 0.2 of the caller's: a shear hit of 10 gives a
    // size of 2 and sides of 15, 24 and 24.
    float side;
};
constexpr ShearFlash kShearFlashes[] = {
    {0.4, 5, 0xa0c83232, {0.5f, 0.5f, 1, 1}, 7.5f},
    {0.28, 5, 0xa0c83232, {0, 0.5f, 0.5f, 1}, 12},
    {0.4, 6, 0x3cffffff, {0.5f, 0.5f, 1, 1}, 12},
};

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// The two colours reach just the puff clouds and the hit sparks, so a green hit keeps the red
// flashes, the red scatter and the same wave.
void ShearHitIn(const float* position, float s, std::uint32_t puffColour,
                std::uint32_t sparkColour) {
    SpawnWaveModelOnTop(position, 0xffc86432, 1.8f * s, 0x3c6464c8, 1.0f, 0.5);
    // This cloud fills the centre and the next one the shell around it, meeting at 0.3 * s without
    // a gap: with s = 10 they cover 0 to 3 and 3 to 5.
    new efEffect::CExplode(position, /*puffScale=*/0.3f * s, /*innerRadius=*/0,
                           /*outerRadius=*/0.3f * s, /*ball=*/1, puffColour, /*group=*/1,
                           /*depthTest=*/0, /*duration=*/0.4);
    new efEffect::CExplode(position, 0.3f * s, 0.3f * s, 0.5f * s, 1, puffColour, 1, 0, 0.4);
    SpawnSparkBallBurstEx(position, /*colour=*/0, s);
    SpawnHitSparks(position, sparkColour, 0.3f, 1.2f * s, 1.0, 0);
    new efEffect::CShearHit(position, 0.2f * s);
}

}  // namespace

namespace efEffect {

CShearHit::CShearHit(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    // Copied because Update reads the position later, when the caller's array may be gone.
    std::copy_n(position_, 3, position.begin());
    PlaySounds({"ef073", "ef060", "ef061", "ef704", "ef803"});
}

bool CShearHit::Update(double) {
    for (const ShearFlash& f : kShearFlashes) {
        SBillboardParam param = Start(position.data(), 0, 0, f.colour);
        param.uvRect = f.uvRect;
        CBillboard* flash = NewBillboard("recite_0", f.life, param, f.layer);
        // A refused flash is skipped, so the others and the scatter still appear.
        if (flash == nullptr) continue;
        const float side = f.side * size;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {side, side});
        Envelope(*flash, 0, 0.7f);
    }
    SpawnBallScatter(position.data(), 0xffc83232, 8 * size);
    return false;
}

}  // namespace efEffect

void SpawnShearHit(const float* position, float size) {
    ShearHitIn(position, size, 0x8cc85032, 0xc8c86432);
}

void SpawnShearHitGreen(const float* position, float size) {
    ShearHitIn(position, size, 0x8c32c832, 0xc832c832);
}

void SpawnBlastHit(const float* position, bool big, float s) {
    // Scales the shine flash, the arc sparks, the explosion sprites' size and the three
    // explosions; ray length, sprite distance and the circle puffs depend on s alone.
    const float k = big ? 1.2f : 1.0f;
    SpawnHitSparks(position, 0xc8c86432, 0.1f, 1.2f * s, 1.0, 0);
    SpawnShineFlash(position, 0xc86432, 2.5f * s * k, 0xc83232, 0.2, 0);
    SpawnArcHitSparks(position, 0xf0c83232, 1.5f * s * k, 16, 0.7f, 0.8, 0);
    new efEffect::CConcentrate(position, /*rayLength=*/8 * s, /*rayWidth=*/0.2f, 0x786464c8,
                               /*layer=*/5, /*duration=*/0.15, /*interval=*/0.005);
    if (big) new efEffect::CConcentrate(position, 8 * s, 0.2f, 0x78c86432, 5, 0.15, 0.005);

    // A sphere of sprites: sprite i lies i / 40 of the size out in a random
    // direction and starts 0.006 s after the one inside it.
    for (int i = 0; i < 20; ++i) {
        const float a = kTwoPi * U();
        const float b = kTwoPi * U();
        const float reach = float(i) * s / 40;
        // The three factors form a vector of length 1, so reach is the exact distance: sprite 0
        // sits at the centre, sprite 19 at 0.475 * s and 0.114 s late.
        const float at[3] = {position[0] + std::cos(a) * std::cos(b) * reach,
                             position[1] + std::sin(a) * reach,
                             position[2] + std::cos(a) * std::sin(b) * reach};
        const float size = (0.2f + 0.2f * U()) * s * k;
        SpawnExplosionSprites(at, /*depthTest=*/0, 0.7, size, -0.006 * i);
    }
    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(position, 0.3f * s * k, 0, s * k, 1, 0x8cc85032, 1, 0, 0.7);

    SpawnBillboardPuff("circle_11", position, 0.4, 2 * s, 0x64c83232, 5);
    // The same puff again, held back by its negative time; the test covers a puff that was not
    // made.
    if (CBillboard* late = SpawnBillboardPuff("circle_11", position, 0.4, 2 * s, 0x64c83232, 5))
        late->time = -0.08;
    SpawnBillboardPuff("circle_04", position, 0.4, 4 * s, 0x64ffffff, 5);
    PlaySounds({"ef073", "ef060", "ef061", "ef704", "ef803", "ef703", "ef078c"});
}
