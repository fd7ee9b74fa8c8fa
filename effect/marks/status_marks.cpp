/*
 * Shows a change of condition with a timed mark made of two phases, smoke and then bubbles, and
 * with free functions that combine this mark with smoke emitters and mote rings. CBatStatus runs
 * by its own clock: each tick in Update makes one particle group, and the time decides which kind.
 * SpawnStatusBurst adds its rings and then calls SpawnStatusMark, while SpawnAllStatus creates the
 * parts directly because it mixes several colours. The spawners keep no pointer to what they
 * create.
 */
#include "effect/marks/status_marks.h"

#include <algorithm>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/ball_ring.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"

namespace efEffect {

using namespace particle_recipe;

CBatStatus::CBatStatus(const float* position_, std::uint32_t smokeColour_,
                       std::uint32_t bubbleColour_, std::int32_t bubbleLayer_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      smokeColour(smokeColour_),
      bubbleColour(bubbleColour_),
      bubbleLayer(bubbleLayer_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(textures, {"smoke_00"});
    PlaySoundEffect("ef072", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
}

// The phase follows the time after the step: a step that straddles 0.7 s
// makes only bubbles.
bool CBatStatus::Update(double dt) {
    // One tick each 0.04 s makes about 17 puffs of smoke before 0.7 s and about 12 bubbles after
    // it. The step that passes 1.2 s still emits before the mark ends.
    for (std::int64_t n = EmissionTicks(time, dt, 0.04); n > 0; --n) {
        if (time < kSmokeEnd)
            FallingSmoke();
        else
            RisingBubble();
    }
    return time < kLife;
}

void CBatStatus::FallingSmoke() {
    float dir[3];
    RandomDirection(dir);
    const float m = 3 - 2 * U();
    const float size = 1 + U();
    const float fall = 3 + 2 * U();
    // Starts 1 to 3 out from a centre 5 above the point, in a random direction.
    const float at[3] = {position[0] + m * dir[0], position[1] + m * dir[1] + 5,
                         position[2] + m * dir[2]};
    // Takes back half of the sideways distance during the fall, so the smoke closes in on the
    // unit: a puff that starts 2 to the side ends 1 to the side.
    const float offset[3] = {-0.5f * m * dir[0], -fall, -0.5f * m * dir[2]};
    SpawnSmokeTrio(at, smokeColour, size, offset, 0, 1.0f);
}

void CBatStatus::RisingBubble() {
    float dir[3];
    RandomDirection(dir);
    const float m = 6 - 4 * U();
    const float k = 0.3f + 0.2f * U();
    const float rise = 1.5f + U();
    // Bubbles start in a wider shell than the smoke, 2 to 6 out, around a centre 2.5 above the
    // point.
    const float at[3] = {position[0] + m * dir[0], position[1] + m * dir[1] + 2.5f,
                         position[2] + m * dir[2]};
    auto* bubble =
        Register("bubble_00", new CBBSprite(1.0, Start(at, k, 0, bubbleColour), bubbleLayer));
    if (bubble == nullptr) return;
    bubble->cells.loopMode = 2;
    bubble->cells.cycleTime = 1.0;
    // Cells of half the texture's width and height, two to a row and four in all, make a 2 by 2
    // sheet. The cycle of 1.0 s equals the bubble's life, so it runs through once.
    bubble->cells.cellWidth = bubble->cells.cellHeight = 0.5f;
    bubble->cells.columns = 2;
    bubble->cells.cellCount = 4;
    bubble->cells.firstCell = 0;
    bubble->cells.curve = EaseLinear;
    SetChannel(bubble->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
    Envelope(*bubble, 0.1f, 0.7f);
    bubble->zEnable = 0;
}

}  // namespace efEffect

namespace {

// The smoke emitter of a status mark: `height` above the point, the height
// its size factor.
void StatusSmoke(const float* position, std::uint32_t colour, float height, float size) {
    const float at[3] = {position[0], position[1] + height, position[2]};
    auto* smoke = new efEffect::CSmoke(at, height, 0, size, colour, nullptr, 0.012);
    // Starts the emitter with its clock already at 0.2 s instead of 0.
    smoke->time = 0.2;
}

// The motes' ring radius: 0.6 of the size, 3 standing in for a size of 0.
float RingSize(float size) {
    return 0.6f * (size != 0 ? size : 3.0f);
}

}  // namespace

void SpawnStatusMark(const float* position, std::uint32_t smokeColour, float height, float size,
                     std::uint32_t bubbleColour, std::int32_t bubbleLayer) {
    // With a height of 0 or less the emitter is left out, but the mark itself still appears.
    if (height > 0) StatusSmoke(position, smokeColour, height, size);
    new efEffect::CBatStatus(position, smokeColour, bubbleColour, bubbleLayer);
}

void SpawnStatusBurst(const float* position, std::uint32_t smokeColour, float height, float size,
                      std::uint32_t bubbleColour, std::int32_t bubbleLayer) {
    // The rings start at 0, 0.3 and 0.6 s. Their size goes through RingSize, so a size of 0 still
    // gives rings of 1.8, while the callers that pass size / 3 as height then get no emitter.
    for (int i = 0; i < 3; ++i) SpawnBallRing(position, bubbleColour, RingSize(size), 5, 0.3 * i);
    SpawnStatusMark(position, smokeColour, height, size, bubbleColour, bubbleLayer);
}

void SpawnDarkStatus(const float* position, float size) {
    SpawnStatusBurst(position, 0x78000000, size / 3, size, 0xf0000000, 2);
}

void SpawnOliveStatus(const float* position, float size) {
    SpawnStatusBurst(position, 0xa0969632, size / 3, size, 0x78969632, 5);
}

void SpawnAllStatus(const float* position, float size) {
    for (int i = 0; i < 3; ++i) {
        // Black rings on layer 2 and white ones on layer 5 share place, size and delay, so they
        // run as pairs.
        SpawnBallRing(position, 0xf0000000, RingSize(size), 2, 0.3 * i);
        SpawnBallRing(position, 0x5affffff, RingSize(size), 5, 0.3 * i);
    }
    const float height = size / 3;
    struct Marks {
        std::uint32_t smoke, bubble;
    };
    // Within each pair smoke and bubbles share one colour and differ in alpha, 0xa0 against 0x78;
    // the white pair is fainter, with 0x78 against 0x5a.
    for (const Marks& c : {Marks{0xa032c832, 0x7832c832}, Marks{0xa0c86496, 0x78c86496},
                           Marks{0xa0c86432, 0x78c86432}, Marks{0x78ffffff, 0x5affffff},
                           Marks{0xa0c83232, 0x78c83232}}) {
        if (height > 0) StatusSmoke(position, c.smoke, height, size);
        new efEffect::CBatStatus(position, c.smoke, c.bubble, 5);
    }
    // Black adds a sixth smoke emitter but no CBatStatus of its own, so there are no black bubbles
    // here.
    if (height > 0) StatusSmoke(position, 0x78000000, height, size);
}
