/*
 * Scatters thirty billboards over a flat disc and sets their tweens once, after which nothing here
 * touches them again. The loop index staggers their start times, so the ring builds up gradually.
 */
#include "effect/toolkit/ball_ring.h"

#include <cmath>

#include "effect/toolkit/particle_recipe.h"

void SpawnBallRing(const float* position, std::uint32_t colour, float radius, std::int32_t layer,
                   double delay) {
    using namespace particle_recipe;
    // The motes start dim and brighten to the full colour as they rise.
    const auto dimAlpha = static_cast<std::uint32_t>(static_cast<float>(colour >> 24) * 0.6f);
    const std::array<float, 4> full = ColourFractions(colour);
    for (int i = 0; i < 30; ++i) {
        const float angle = kTwoPi * U();
        const float reach = U() * radius;
        const float at[3] = {position[0] + std::cos(angle) * reach, position[1],
                             position[2] + std::sin(angle) * reach};
        const float w = (0.2f + 0.2f * U()) * radius;
        CBillboard* mote = Register(
            "ball_02",
            new CBillboard(0.7, Start(at, w, 2 * w, 0, WithAlpha(colour, dimAlpha)), layer));
        if (mote == nullptr) continue;
        mote->zEnable = 1;
        // An accelerating rise.
        SetChannel(mote->positionChannel, TweenVec3To, EaseSquare,
                   {at[0], at[1] + (2 + 0.5f * U()) * radius * 3, at[2]});
        // The size goes from w by 2w to 3w by 6w, so a mote triples without changing its
        // proportions.
        SetChannel(mote->sizeChannel, TweenVec2To, EaseLinear, {3 * w, 6 * w});
        SetChannel(mote->colourChannel, TweenVec4To, EaseLinear,
                   {full[0], full[1], full[2], full[3]});
        Envelope(*mote, 0.1f, 0.7f);
        // A negative time is a wait: with a delay of 0.5 the last mote, i = 29, starts at -0.79.
        mote->time = -(0.01 * i) - delay;
    }
}
