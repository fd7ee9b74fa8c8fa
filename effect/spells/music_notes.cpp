/*
 * Builds short-lived sprites and tubes whose movement is set up completely at spawn time through
 * tween channels. A note is one sprite cut from a sheet; the swirl burst combines four tubes, a
 * spray of sparks and six wind swirls. Lateness is expressed as a negative start time, so a single
 * call can lay out the whole sequence.
 */
#include "effect/spells/music_notes.h"

#include <algorithm>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_hits.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

// The alpha byte is zero, so a use has to supply its own through WithAlpha.
constexpr std::uint32_t kSkyBlue = 0x0087cdeb;

}  // namespace

void SpawnMusicNote(const float* position, std::int32_t index, float size) {
    const float target[3] = {position[0], position[1] + (2 * U() - 1) * size, position[2]};
    const float w = (0.8f + 0.2f * U()) * size;
    // The pulse peaks at 1.1 to 1.5 times the note's own random width.
    const float grown = (1.1f + 0.4f * U()) * w;
    // A random tilt of up to 0.314 radians, or 18 degrees, either way.
    const float angle = 0.628318548f * U() - 0.314159274f;
    SBillboardParam start = Start(position, w, angle, 0xffffffff);
    // Index 6 gives column 2 and row 1, so u is 0.5 and v is 0.25. An index past 15 would put v at
    // 1 or more, beyond the sheet.
    const float u = 0.25f * static_cast<float>(index % 4);
    const float v = 0.25f * static_cast<float>(index / 4);
    start.uvRect = {u, v, u + 0.25f, v + 0.25f};
    CBillboard* note = Register("musical01", new CBillboard(0.8, start, 2));
    if (note == nullptr) return;
    // There and back twice on the way; four pulses of the size.
    SetChannel(note->positionChannel, TweenVec3To, EaseAbsSin2, {target[0], target[1], target[2]});
    SetChannel(note->sizeChannel, TweenVec2To, EaseAbsSin4, {grown, grown});
    Envelope(*note, 0.1f, 0.9f);
}

CEffectModel* SpawnSwirlTube(const float* position, std::uint32_t colour, float xzScale,
                             float yScale, float topRadius, std::int32_t layer, double life,
                             double delay) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.topColour = param.bottomColour = colour;
    param.uvRect = {0, 0, 4, 1};
    auto* tube = new CEffectModel(life, param, layer);
    if (!tube->mesh.CreateCylinder(12, topRadius, 1.0f)) return tube;
    GetEffectTexture(tube->texture, "effect01");
    // Clearing the top alpha makes the tube fade from its full colour at the bottom to clear at
    // the top. It is done on the tube's own parameters, after the shared colour has been stored in
    // both ends.
    tube->param.topColour &= 0x00FFFFFFu;
    SetChannel(tube->scaleChannel, TweenVec3ToArc, EaseLinear, {xzScale, yScale, xzScale});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.9f});
    tube->cullCCW = layer != 2 ? 1 : 0;
    tube->time = -delay;
    return tube;
}

void SpawnSwirlBurst(const float* position, float size, double delay) {
    struct Tube {
        std::uint32_t colour;
        float xz, y, topRadius;
        std::int32_t layer;
    };
    // Two shapes, a tall narrow one and a lower one with a wider top, are listed in blue on layer
    // 2 and again in faint white on layer 5. At size 1 they rise to 8 and 4 units.
    const Tube tubes[] = {{0xff5ac8ff, 0.8f, 8, 1, 2},
                          {0xff5ac8ff, 1, 4, 2, 2},
                          {0x40ffffff, 0.8f, 8, 1, 5},
                          {0x40ffffff, 1, 4, 2, 5}};
    for (const Tube& t : tubes)
        SpawnSwirlTube(position, t.colour, t.xz * size, t.y * size, t.topRadius, t.layer, 0.5,
                       delay);
    SpawnRubbleBurst("ball_03", position, /*speed=*/1.2f * size, /*lift=*/8 * size,
                     /*size=*/0.2f * size, WithAlpha(kSkyBlue, 0x64), 5, /*count=*/12,
                     /*depthTest=*/0, delay);
    const float raised[3] = {position[0], position[1] + 0.1f, position[2]};
    for (int i = 0; i < 6; ++i) {
        const std::uint32_t colour = i % 2 != 0 ? WithAlpha(kSkyBlue, 0xa0) : 0xa0ffffff;
        const float m = (0.8f + 0.4f * U()) * size;
        // The swirls follow the tubes: without a delay the first starts at 0.25 s and the sixth at
        // 0.08 * 5 + 0.25 = 0.65 s, after the 0.5 s tubes have ended.
        if (CBillboard* swirl = SpawnWindSwirl(0.6, raised, 0.5f * m, 2 * m, colour, 5))
            swirl->time = -(0.08 * i + 0.25 + delay);
    }
}

void SpawnSwirlBurstAndSound(const float* position, float size) {
    SpawnSwirlBurst(position, size, 0);
    PlaySoundEffect("ef105", 100, 0);
}
