/*
 * Feeds two auras that emit from their present position. The ball draws sparks in from a shell
 * around it and lays spinning discs at its centre, both coloured by its kind; the magma pulses
 * rings and throws up blobs on one shared tick. Neither Update ever returns false, so the holder
 * has to end them. Particles take position and scale as they are when emitted and do not follow
 * later changes.
 */
#include "effect/marks/energy_auras.h"

#include <array>

#include "effect/engine/tweens.h"
#include "effect/spells/galaxy_ball.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

struct BallColours {
    std::uint32_t spark;
    std::array<std::uint32_t, 4> discs;
};

// Each set runs from a black disc to three coloured ones, their alpha falling from 0xC8 to 0x8C. A
// kind without a case, such as 2, gets the green default.
BallColours ColoursOfKind(std::int32_t kind) {
    switch (kind) {
        case 1:
            return {0xC6C85032, {0xC8000000, 0xB4C85032, 0xA0C83232, 0x8CC86432}};
        case 4:
            return {0xB4C86432, {0xC8000000, 0xB4FFD700, 0xA03C3C14, 0x8CC86432}};
        case 5:
            return {0xC6C86496, {0xC8000000, 0xB4C86496, 0xA028143C, 0x8C643296}};
        case 7:
            return {0xB46464C8, {0xC8000000, 0xB487CDEB, 0xA03232C8, 0x8C6464C8}};
        default:
            return {0xB432C832, {0xC8000000, 0xB464FA14, 0xA0145014, 0x8C32C832}};
    }
}

// A depth-tested billboard on the aura layer; null when refused.
CBillboard* Particle(const char* texture, double life, const SBillboardParam& param) {
    CBillboard* made = Register(texture, new CBillboard(life, param, kLayer));
    if (made != nullptr) made->zEnable = 1;
    return made;
}

}  // namespace

namespace efEffect {

CEnergyBall::CEnergyBall(const float* position_, float scale_, std::int32_t kind_)
    : CPointEffect(position_, kLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/0),
      scale(scale_),
      kind(kind_) {}

bool CEnergyBall::Update(double dt) {
    // Two independent ticks give about fifty sparks and four sets of discs a second, whatever the
    // frame rate.
    for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n) Spark();
    for (std::int64_t n = EmissionTicks(time, dt, 0.25); n > 0; --n)
        SpawnSpinningDiscs(position.data(),
                           {ColoursOfKind(kind).discs, scale, 0.5, 0.45f, 0.55f, /*depthTest=*/1});
    return true;
}

// A spark flying into the ball's present position; it keeps that target
// when the ball moves on.
void CEnergyBall::Spark() {
    const float r0 = 0.3f * scale;
    float direction[3];
    RandomDirection(direction);
    // With r0 at 0.3 of the scale, sparks start 1.2 to 1.8 times the scale from the centre.
    const float distance = (4 + 2 * U()) * r0;
    const float size = (0.3f + 0.3f * U()) * r0;
    const float at[3] = {position[0] + direction[0] * distance,
                         position[1] + direction[1] * distance,
                         position[2] + direction[2] * distance};
    CBillboard* spark = Particle("ball_05", 0.4, Start(at, size, 0, ColoursOfKind(kind).spark));
    if (spark == nullptr) return;
    SetChannel(spark->positionChannel, TweenVec3To, EaseSquare,
               {position[0], position[1], position[2]});
    Envelope(*spark, 0.2f, 0.98f);
}

CMagma::CMagma(const float* position_, float scale_)
    : CPointEffect(position_, kLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/0),
      scale(scale_) {}

bool CMagma::Update(double dt) {
    const float r = 0.7f * scale;
    // r sizes the rings and blobs, g the throw: a scale of 18 gives 12.6 and 2.
    const float g = 2 * scale / 18;
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0; --n) {
        SpawnPrimitivePop("circle_02", position.data(), 0.5, 1.7f * r, 0xFFC89664, kLayer);
        // A dark ring under the bright one.
        SpawnPrimitivePop("circle_02", position.data(), 0.5, 1.7f * r, 0xC8000000, 2);
        // Eight blobs on each 0.1 s tick make about eighty a second.
        for (int k = 0; k < 8; ++k) Blob(r, g);
    }
    return true;
}

// A lava blob thrown up and falling back at 30 units per second squared;
// a refused blob draws nothing further.
void CMagma::Blob(float r, float g) {
    const float size = (0.1f + 0.4f * U()) * r;
    // Runs from 140 to 254, so the shift below keeps it inside the top byte.
    const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
    const double life = 0.8 + 0.4 * Unit();
    CBillboard* blob =
        Particle("ball_02", life, Start(position.data(), size, 0, alpha << 24 | 0xC86432));
    if (blob == nullptr) return;
    float direction[3];
    RandomDirection(direction);
    const float k = 5 - 4 * U();
    const float m = (2 + U()) * g;
    const float lift = (20 + 20 * U()) * g;
    // The lift grows with g but the pull is fixed, so larger scales throw higher: at scale 9,
    // where g is 1, a lift of 20 is spent after about 0.67 s.
    SetChannel(blob->positionChannel, TweenVec3Ballistic, EaseLinear,
               {k * m * direction[0], lift + k * direction[1], k * m * direction[2]}, {0, -30, 0});
    Envelope(*blob, 0, 0.7f);
}

}  // namespace efEffect
