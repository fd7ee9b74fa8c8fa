/*
 * Each update turns elapsed time into ticks: a fast one throws up three sparks, one per stored
 * colour, and a slower one lays a ring. The setters only store intensity, alpha and the ring
 * switch, which Update reads as it makes particles, so a change shows in new particles and not in
 * those already flying. The spawners at the end choose the colours and build the aura.
 */
#include "effect/marks/chant_aura.h"

#include <algorithm>
#include <bit>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

// a + (b - a) u.
float Between(float a, float b) {
    return a + (b - a) * U();
}

}  // namespace

namespace efEffect {

// The alpha bytes are cleared because each particle ORs in the alpha of the moment, and leftover
// bits would mix with it.
CAria::CAria(const float* position_, float size_, std::uint32_t colour1, std::uint32_t colour2,
             std::uint32_t colour3, double life_)
    : CPointEffect(std::array<float, 3>{position_[0], position_[1], position_[2] - 1}.data(),
                   /*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      life(life_),
      size(0.75f * size_),
      colours{colour1 & 0x00FFFFFFu, colour2 & 0x00FFFFFFu, colour3 & 0x00FFFFFFu} {
    PlaySoundEffect("ef805", 100, 0);
}

void CAria::SetParam1(std::uint32_t floatBits) {
    intensity = std::bit_cast<float>(floatBits);
}

// Values outside 0 to 255 are held at the nearest end, so that a holder's
// overshoot never wraps into the colour's other bytes.
void CAria::SetParam3(std::uint32_t alpha_) {
    // The cast to signed comes first, so 0xFFFFFFFF reads as -1 and is held at 0, while 300 is
    // held at 255.
    alpha = std::clamp(static_cast<std::int32_t>(alpha_), 0, 255);
}

void CAria::SetSwitch(std::uint32_t ringOn_, std::uint32_t) {
    // A nonzero value has to become 1 first: 256 put straight into the one-byte field would be 0.
    ringOn = ringOn_ != 0 ? 1 : 0;
}

// Rings keep clear of both ends of the life: with 1.2 s they can start only between 0.3 and 1.1 s,
// and a life under 0.4 s has none.
bool CAria::Update(double dt) {
    const float k = intensity * size;
    // One ring per frame however many of its ticks fell in it.
    if (ringOn != 0 && time > 0.3 && time < life - 0.1 && EmissionTicks(time, dt, 0.2) != 0) {
        const std::uint32_t colour = std::uint32_t(alpha) << 24 | colours[0];
        if (CBillboard* ring =
                NewBillboard("circle_17", 0.6, Start(position.data(), 0, 0, colour), kLayer)) {
            SetChannel(ring->sizeChannel, TweenVec2To, EaseSquare, {2.4f * k, 2.4f * k});
            Envelope(*ring, 0, 0.7f);
        }
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.03); n > 0; --n) {
        Spark(colours[0], 3, 4, 0.005f, 0.01f, k);
        Spark(colours[1], 1.6f, 2.6f, 0.05f, 0.1f, k);
        Spark(colours[2], 1.6f, 2.6f, 0.05f, 0.1f, k);
    }
    return time < life;
}

void CAria::Spark(std::uint32_t rgb, float heightFrom, float heightTo, float widthFrom,
                  float widthTo, float k) {
    const double sparkLife = 0.5 + 0.1 * RandomUnit();
    const float height = k * Between(heightFrom, heightTo);
    const float width = height * Between(widthFrom, widthTo);
    const std::uint32_t w = vessik::core::random_u32();
    // The random part runs from 160 to 254 and is then scaled by the aura's alpha: at 128 a spark
    // gets 80 to 127. The result fits in one byte, which the shift below relies on.
    const auto shown =
        static_cast<std::uint32_t>((std::int64_t(w % 95) + 160) * std::int64_t(alpha) / 255);
    const float anchorY = Between(1.8f, 2.4f);
    const float angle = kTwoPi * U();
    SpawnSparkBallFade(position.data(), shown << 24 | rgb, height, width, angle, anchorY,
                       sparkLife);
}

}  // namespace efEffect

efEffect::CAria* SpawnEffect662(const float* position, std::int32_t type, float size, double life) {
    struct Set {
        std::uint32_t c1, c2, c3;
    };
    static constexpr Set kByType[] = {
        {0xff6446, 0xc83232, 0xc86432}, {0x6464c8, 0x3232c8, 0x643296},
        {0x64f064, 0x64f064, 0x32c832}, {0x969632, 0xc89664, 0x3c3c14},
        {0xc86496, 0x643296, 0x28143c}, {0xc86432, 0x502814, 0x502814},
        {0x5fbeff, 0x6464c8, 0x3232c8}};
    const Set set = type >= 1 && type <= 7 ? kByType[type - 1] : Set{0xffffff, 0xffffff, 0xffffff};
    return new efEffect::CAria(position, size, set.c1, set.c2, set.c3, life);
}

efEffect::CAria* SpawnEffect129(const EffectRequest& request) {
    // Truncation drops the fraction, so 3.9 picks type 3 and 0.5 gives 0, which ends up white.
    const auto type = static_cast<std::int32_t>(std::bit_cast<float>(request.value));
    const double life = request.height != 0 ? double(request.height) : 1.2;
    return SpawnEffect662(request.position.data(), type, request.scale, life);
}
