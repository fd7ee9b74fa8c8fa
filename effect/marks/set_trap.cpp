/*
 * Keeps a mark on the ground with quads that the effect owns, and separately throws a one-off
 * burst of free particles. The constructor fills the held list and also registers two passing
 * flashes. The held quads are not given to Register, so CSetTrap::Update must advance their clocks
 * and Draw must draw them. A fadeDuration above 0 doubles as the sign that the fade is running:
 * SetParam3 sets it, and Update then lowers the alpha until it reports the end.
 */
#include "effect/marks/set_trap.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "graphics/device/device_state_records.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::int32_t kDarkLayer = 6;
constexpr std::uint32_t kMarkColour = 0xc86464c8;

// A level quad lying on the ground at `position`.
SBillboardParam Level(const float* position, float half, std::uint32_t colour) {
    return Start(position, half, 0, colour);
}

}  // namespace

// Rises steeply at first: x = 0.0375 is a quarter of the way to 0.15 and already gives half size.
// For the 2 s life of the held quads, full size comes at 0.3 s. x must not be negative, as the
// root would be NaN.
float CurveTrapGrow(double x) {
    constexpr double kFull = 0.15f;
    return x < kFull ? static_cast<float>(std::sqrt(x / kFull)) : 1.0f;
}

namespace efEffect {

CSetTrap::CSetTrap(const float* position, float size)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1) {
    struct Quad {
        std::int32_t layer;
        std::uint32_t colour;
        const char* texture;
        float reach;
    };
    // The order is the drawing order, since Draw walks the list from the front: the shadow comes
    // first and the web and ring go over it.
    const Quad quads[] = {{kDarkLayer, 0x64ffffff, "circle_02", 1.0f},
                          {kLayer, kMarkColour, "s_spiderweb", 0.8f},
                          {kLayer, kMarkColour, "circle_17", 1.2f}};
    for (const Quad& q : quads) {
        auto quad = std::make_unique<CPrimitive>(Level(position, 0, q.colour), q.layer,
                                                 /*lieAcrossAxis=*/0, kUpAxis, 2.0);
        GetEffectTexture(quad->texture, q.texture);
        const float reach = q.reach * size;
        // The quads were built with size 0, so this channel alone makes them appear; the reach is
        // a multiple of the trap's size, 2.4 for the ring of a trap of size 2.
        SetChannel(quad->sizeChannel, TweenVec2To, CurveTrapGrow, {reach, reach});
        held.push_back(std::move(quad));
    }
    const std::pair<const char*, float> flashes[] = {{"s_spiderweb", 0.8f}, {"circle_17", 1.2f}};
    for (const auto& [texture, reach] : flashes) {
        auto* flash = Register(texture, new CPrimitive(Level(position, reach * size, kMarkColour),
                                                       kLayer, 0, kUpAxis, 1.0));
        if (flash == nullptr) continue;
        Envelope(*flash, 0.4f, 0.6f);
        // The flashes wait one second, by which time the held quads have finished growing, and
        // then light up over them at the same full size.
        flash->time = -1.0;
    }
    PlaySoundEffect("ef109b", 100, 0);
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef107", 100, 1.0);
}

void CSetTrap::SetParam3(std::uint32_t alpha) {
    // A second 0 writes the same constant and leaves fadeTime alone, so it does not restart a
    // running fade.
    if (alpha == 0) fadeDuration = kFadeDuration;
}

bool CSetTrap::Update(double dt) {
    const bool fading = fadeDuration > 0;
    // The clamp keeps the factor below from going under 0, where the conversion to an unsigned
    // alpha would be undefined.
    if (fading) fadeTime = std::min(fadeDuration, fadeTime + dt);
    for (const std::unique_ptr<CPrimitive>& quad : held) {
        if (fading) {
            const std::uint32_t base = quad->layer == kDarkLayer ? shadowColour : markColour;
            // Scaled from the fixed base colour, not from the last result, so rounding does not
            // add up. Halfway, at 0.25 s, the mark's alpha of 200 becomes 100.
            const auto alpha =
                static_cast<std::uint32_t>((base >> 24) * (1 - fadeTime / fadeDuration));
            quad->param.colour = quad->colour = WithAlpha(base, alpha);
            quad->startAlpha = static_cast<float>(alpha) / 255.0f;
        }
        quad->time += dt;
        quad->Update(dt);  // a held quad keeps its last values after its life
    }
    // The step that reaches the end has already set the alpha to 0, so the mark does not vanish
    // from a visible state.
    return !(fading && fadeTime >= fadeDuration);
}

bool CSetTrap::Draw() {
    vessik::graphic::world_transform_saver_t world;
    for (const std::unique_ptr<CPrimitive>& quad : held) {
        if (quad->layer != kDarkLayer) {
            quad->DrawAlone();
            continue;
        }
        // Declared inside the loop body so that the darkening blend covers this one quad and not
        // the web and ring after it.
        vessik::graphic::state_stack_t states;
        states.render(gpu::kRsSrcBlend, gpu::kBlendZero);
        // The result is the ground times (1 - source): a source of 0.25 turns 0.8 into 0.6, and
        // black leaves the ground as it was.
        states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcColor);
        quad->DrawAlone();
    }
    return true;
}

}  // namespace efEffect

void SpawnWindSwirlBurst(const float* point, float size, double duration) {
    // Cut to a whole number: 0.25 s gives two swirls, and less than 0.1 s gives none, though the
    // sparks and the sound still come.
    const auto swirls = static_cast<std::int64_t>(duration / 0.1);
    for (std::int64_t i = 0; i < swirls; ++i) {
        if (CBillboard* swirl =
                SpawnWindSwirl(0.8, point, 0.1f * size, 1.2f * size, 0xa06464c8, kLayer))
            swirl->time = -0.1 * double(i);
    }
    const float k = size / 8;
    for (int i = 0; i < 20; ++i) {
        const float s = 0.1f + 0.4f * U();
        // Gives 140 to 254, which fits the top byte that it is shifted into below.
        const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
        const double life = 0.6 + 0.3 * Unit();
        CBillboard* spark = Register(
            "ball_03", new CBillboard(life, Start(point, s, 0, alpha << 24 | 0x6464c8), kLayer));
        if (spark == nullptr) continue;
        float d[3];
        RandomDirection(d);
        const float g = 5 - 4 * U();
        const float v = (1 + U()) * k;
        // The throw grows with size (k is 1 at size 8) but the pull of -30 does not, so larger
        // bursts fly higher and stay up longer.
        const float h = (15 + 15 * U()) * k;
        SetChannel(spark->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {g * d[0] * v, h + g * d[1], g * d[2] * v}, {0, -30, 0});
        Envelope(*spark, 0, 0.7f);
    }
    PlaySoundEffect("ef600", 100, 0);
}
