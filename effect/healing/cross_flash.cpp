/*
 * Makes one flash out of two billboards that share position, life, delay and tweens, and differ in
 * picture, size and strength. Spawn does the registering and the channel setup for both.
 */
#include "effect/healing/cross_flash.h"

#include <algorithm>

#include "effect/engine/effect_resources.h"
#include "effect/engine/vertex_mgr.h"

namespace {

constexpr std::int32_t kLayer = 5;

// Registers a billboard with its texture and gives it the swell-and-fade
// channels; a refused billboard is deleted.
void Spawn(const char* texture, double life, const SBillboardParam& param, float finalHalf,
           double delay) {
    auto* made = new CBillboard(life, param, kLayer);
    // Until registration succeeds the billboard belongs to this function, so a refusal must delete
    // it. Afterwards it must not be deleted here.
    if (RegisterBillboardTexture(texture, made) == nullptr) {
        delete made;
        return;
    }
    made->sizeChannel.tween = TweenVec2To;
    made->sizeChannel.curve = EaseSinHalf;
    made->sizeChannel.argA = {finalHalf, finalHalf, 0, 0};
    made->alphaChannel.tween = TweenAlphaEnvelope;
    made->alphaChannel.curve = EaseLinear;
    made->alphaChannel.argA = {0.1f, 0, 0, 0};
    made->alphaChannel.argB = {0.6f, 0, 0, 0};
    made->zEnable = 0;
    made->time = -delay;
}

}  // namespace

void SpawnCrossFlash(const float* position, std::uint32_t colour, double life, float size,
                     float angle, double delay) {
    SBillboardParam star;
    std::copy_n(position, 3, star.position.begin());
    star.angle = angle;
    star.colour = colour;
    star.uvRect = {0, 0, 1, 1};
    Spawn("cross_01", life, star, size, delay);

    // The copy takes over the star's position and picture rectangle.
    SBillboardParam ring = star;
    ring.halfSize = {0.3f * size, 0.3f * size};
    ring.angle = 0;
    // A third of the alpha by integer division: 0xff6464c8 becomes 0x556464c8, and an alpha below
    // 3 becomes 0.
    ring.colour = (colour & 0x00FFFFFFu) | ((colour >> 24) / 3) << 24;
    Spawn("circle_01", life, ring, 0.4f * size, delay);
}
