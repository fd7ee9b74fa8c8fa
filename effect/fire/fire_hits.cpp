/*
 * Spawns the particles of an explosion sheet, a rubble burst or a fire hit and keeps none of them.
 * Particles built here are handed to Register with their texture and tuned only when it gives them
 * back; a null means the particle was refused and is skipped, and the functions still return true.
 * SpawnFireHit sits on top of the others: a big hit calls SpawnRubbleBurst for its stones. The
 * depthTest argument ends up in the particles' zEnable.
 */
#include "effect/fire/fire_hits.h"

#include <algorithm>

#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

void RandomUnitDirection(float out[3]) {
    const float a = U() * kTwoPi;
    const float b = U() * kTwoPi;
    DirectionFromAngles(a, b, out);
}

// Takes a pop spawner's result directly, so a refused particle (null) needs no check at the call.
void SetDepth(CBillboard* particle, std::uint8_t depthTest) {
    if (particle != nullptr) particle->zEnable = depthTest;
}

}  // namespace

bool SpawnExplosionSprites(const float* position, std::uint8_t depthTest, double life, float size,
                           double startTime) {
    for (int i = 0; i < 2; ++i) {
        auto* sprite = new CBBSprite(life, Start(position, size, 0, 0xa0ffffff), i == 0 ? 2 : 5);
        sprite->cells.loopMode = 2;
        sprite->cells.cycleTime = life;
        // One pass over the four by four cells takes exactly the sprite's life, so the sheet ends
        // together with the particle.
        sprite->cells.cellWidth = 0.25f;
        sprite->cells.cellHeight = 0.25f;
        sprite->cells.columns = 4;
        sprite->cells.cellCount = 16;
        sprite->cells.firstCell = 0;
        sprite->cells.curve = EaseLinear;
        if (Register("explo_16", sprite) == nullptr) continue;
        if (i == 0) {
            // The layer 2 sheet fades in over the first fifth of its life; the layer 5 sheet has
            // no fade-in.
            Envelope(*sprite, 0.2f, 0.7f);
        } else {
            Envelope(*sprite, 0, 0.5f);
        }
        sprite->zEnable = depthTest;
        sprite->time = startTime;
    }
    return true;
}

bool SpawnRubbleBurst(const char* texture, const float* position, float speed, float lift,
                      float size, std::uint32_t colour, std::int32_t layer, std::int32_t count,
                      std::uint8_t depthTest, double startDelay) {
    const std::uint32_t alpha = colour >> 24;
    for (std::int32_t n = 0; n < count; ++n) {
        float d[3];
        RandomUnitDirection(d);
        // Between 0.2 and 1 times the speed, and used twice: as the distance from position at
        // which the piece starts and as the base of its outward speed. With speed 10 a piece
        // starts 2 to 10 units out.
        const float v = speed - 0.8f * speed * U();
        const float at[3] = {position[0] + v * d[0], position[1] + v * d[1],
                             position[2] + v * d[2]};
        const float z = 0.3f * size + 1.2f * size * U();
        const float angle = kTwoPi * U();
        // An alpha of 255 would give 178 to 331; the cap keeps the result within its eight bits.
        const auto a = std::min<std::uint32_t>(
            255, static_cast<std::uint32_t>(static_cast<float>(alpha) * (0.7f + 0.6f * U())));
        const double life = 0.8 + 0.4 * Unit();
        CBillboard* piece = Register(
            texture, new CBillboard(life, Start(at, z, angle, WithAlpha(colour, a)), layer));
        if (piece == nullptr) continue;
        const float k1 = 1 + U();
        const float k2 = 1 + U();
        // x and z share k1, which keeps the horizontal heading; the lift has its own factor of 1
        // to 2.
        SetChannel(piece->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {v * d[0] * k1, v * d[1] + k2 * lift, v * d[2] * k1}, {0, -2 * lift, 0});
        Envelope(*piece, 0, 0.7f);
        piece->zEnable = depthTest;
        // The delay is given as a positive number and negated here, unlike the startTime of
        // SpawnExplosionSprites, which is stored with its sign.
        piece->time = -startDelay;
    }
    return true;
}

bool SpawnFireHit(const float* position, bool big, double life, float size, float spread,
                  std::uint8_t depthTest) {
    SBillboardParam flareStart = Start(position, 2 * size, 0, 0, 0x64c86432);
    flareStart.anchor = {0, 1};
    if (CBillboard* flare = Register("ball_05", new CBillboard(life, flareStart, 5))) {
        // The width shrinks to nothing while the height goes to spread.
        SetChannel(flare->sizeChannel, TweenVec2To, EaseRoot4, {0, spread});
        Envelope(*flare, 0, 0.7f);
        flare->zEnable = depthTest;
    }
    SetDepth(SpawnPrimitivePop("circle_02", position, 2 * life, 1.7f * size, 0xffc89664, 5),
             depthTest);
    if (big) {
        // Two bursts of eight make 16 stones. This branch returns early, so a big hit gets no
        // embers.
        for (int i = 0; i < 2; ++i)
            SpawnRubbleBurst("stone_01", position, size, 2.5f * spread, 0.1f * size, 0xffc86432, 2,
                             8, depthTest, 0);
        new efEffect::CExplode(position, 0.6f * size, 1.3f * size, 3 * size, 0, 0x00c85032, -1,
                               depthTest, 1.0);
        return true;
    }
    // The ember speeds are written for a spread of 18, where this is 1. At 36 the upward 20 to 40
    // doubles, but the downward 30 stays as it is.
    const float k = spread / 18;
    for (int i = 0; i < 8; ++i) {
        const float z = (0.1f + 0.4f * U()) * size;
        const std::uint32_t a = 140 + vessik::core::random_u32() % 115;
        const double emberLife = 0.8 + 0.4 * Unit();
        CBillboard* ember = Register(
            "ball_02", new CBillboard(emberLife, Start(position, z, 0, a << 24 | 0xc86432), 5));
        if (ember == nullptr) continue;
        float d[3];
        RandomUnitDirection(d);
        const float w = 5 - 4 * U();
        const float m = (1 + U()) * k;
        SetChannel(ember->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {w * d[0] * m, (20 + 20 * U()) * k + w * d[1], w * d[2] * m}, {0, -30, 0});
        Envelope(*ember, 0, 0.7f);
        ember->zEnable = depthTest;
    }
    SetDepth(SpawnPrimitivePop("circle_10", position, 0.7, 2.2f * size, 0x64c89664, 5), depthTest);
    return true;
}
