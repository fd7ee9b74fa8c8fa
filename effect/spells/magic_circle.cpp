/*
 * Spawns four tweened circles and one delayed flash, then plays two sounds. The pieces are linked
 * by timing alone: the flash's start is matched by hand to the moment the circles stop growing.
 */
#include "effect/spells/magic_circle.h"

#include <cstdint>

#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

void SpawnMagicCircle(const float* position, float scale) {
    struct Circle {
        const char* texture;
        std::uint32_t colour;
        std::int32_t layer;
        float turn;
    };
    // Each bright circle over its dark twin; the pairs turn opposite ways.
    const Circle circles[4] = {{"magic_01", 0xDCC86432, 5, 2 * kTwoPi},
                               {"magic_01", 0x78000000, 6, 2 * kTwoPi},
                               {"magic_02", 0xDCC83232, 5, -2 * kTwoPi},
                               {"magic_02", 0x78000000, 6, -2 * kTwoPi}};
    for (const Circle& c : circles) {
        CBillboard* circle =
            NewBillboard(c.texture, 2.0, Start(position, scale, 0, c.colour), c.layer);
        if (circle == nullptr) continue;
        // The hold point is 0.6 of the 2.0 s life, so size and angle settle at 1.2 s and stay
        // there. The fade-out starts later, at 0.8 of the life, or 1.6 s.
        SetChannel(circle->sizeChannel, TweenVec2ToHold, EaseSqrt, {2 * scale, 2 * scale},
                   {0.6f, 0});
        SetChannel(circle->angleChannel, TweenFloatToHold, EaseRoot8, {c.turn}, {0.6f});
        Envelope(*circle, 0.2f, 0.8f);
    }
    if (CBillboard* flash =
            NewBillboard("magic_01", 0.7, Start(position, 2 * scale, 0, 0x50C86432), 5)) {
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {2.6f * scale, 2.6f * scale});
        Envelope(*flash, 0.1f, 0.5f);
        // Starts the flash at 1.2 s, when the circles reach twice the scale, which is also its own
        // starting size. Change this together with the circles' life or hold point.
        flash->time = -static_cast<double>(1.2f);
    }
    PlaySoundEffect("ef096b", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
}
