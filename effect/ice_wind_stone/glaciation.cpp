/*
 * Builds an ice burst, and holds the shatter helpers it shares with other ice spells. The
 * constructor sets the clock back by the delay; Update then works from the span between prev and
 * t, releasing wind swirls and calling MakeSpike on 0.01 s ticks until the direction table is used
 * up. A spike's life is cut to end with the burst's, and its end routine, ShatterIceSpike, takes
 * the model's matrix and texture from DescribeShatterSource to break it up. The effect outlasts
 * that moment, so its textures stay held while the pieces fly.
 */
#include "effect/ice_wind_stone/glaciation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kIceColour = 0x006464c8;
constexpr double kWindUntil = 0.6;
constexpr double kWindTick = 0.1;
constexpr double kSpikeTick = 0.01;
constexpr double kAfterLife = 1.9;  // the shards and darts run out by then

// The upright entry and the rings of 3, 6, 9 and 6 add up to 25. Changing a ring's count means
// changing kSpikeCount with it, because entry indexes the table directly.
std::array<std::array<float, 3>, CGlaciation::kSpikeCount> FillSpikeDirections() {
    std::array<std::array<float, 3>, CGlaciation::kSpikeCount> table{};
    table[0] = {0, 1, 0};
    struct Ring {
        float elevation;
        int count;
        float firstBearing;
    };
    const Ring rings[] = {
        {1.1780972f, 3, 0}, {kPi / 4, 6, kPi / 3}, {kPi / 8, 9, kPi / 6}, {0, 6, 0.34906587f}};
    std::size_t entry = 1;
    for (const Ring& ring : rings) {
        for (int k = 0; k < ring.count; ++k) {
            // Spreads a ring evenly from its first bearing: the ring of nine starts at 30 degrees
            // and goes on in steps of 40, to 70, 110 and so on.
            const float bearing = float(k) * kTwoPi / float(ring.count) + ring.firstBearing;
            DirectionFromAngles(ring.elevation, bearing, table[entry++].data());
        }
    }
    return table;
}

}  // namespace

const std::array<std::array<float, 3>, CGlaciation::kSpikeCount>& CGlaciation::SpikeDirections() {
    static const auto table = FillSpikeDirections();
    return table;
}

CGlaciation::CGlaciation(const float* position_, float scale_, double life_, double delay)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/5),
      life(life_),
      scale(scale_) {
    std::copy_n(position_, 3, position.begin());
    SBillboardParam param = Start(position.data(), 0, 0, 0xffffffff);
    // Below a scale of 1 the timer's rectangle grows with the burst, to 6 for a scale of 0.5; from
    // 1 upwards it keeps a fixed half size of 100.
    if (scale < 1.0f) {
        param.anchor = {0, 1};  // standing on the point
        timer = std::make_unique<CBillboard>(life, param, kLayer);
        SetChannel(timer->sizeChannel, TweenVec2To, EaseQuickSqrt15, {12 * scale, 12 * scale});
    } else {
        param.halfSize = {100, 100};
        timer = std::make_unique<CBillboard>(life, param, kLayer);
    }
    // Fills the shared table now, so that the first spike finds it ready.
    SpikeDirections();
    HoldIceTextures(resources);
    PlaySoundEffect("ef376", 100, delay);
    PlaySoundEffect("ef051", 100, delay);
    // With a delay of 0.5 the clock starts at -0.5, so the wind's limit and the life both count
    // from the end of the delay.
    time = -delay;
}

CGlaciation::~CGlaciation() {
    // Left to the members' own destruction, resources would go before timer, being declared after
    // it; this order drops the billboard first.
    timer.reset();
    resources.Clear();
}

bool CGlaciation::Update(double dt) {
    if (!timer) return false;
    // When the masks share no bit the step counts as 0. Then prev equals t, and neither crossing
    // test below can hold.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    timer->time += d;
    timer->Update(d);
    const double t = time, prev = t - d;

    // Tests the start of the step, so a step that begins before 0.6 s still releases all its
    // ticks, even those past the limit.
    if (prev < kWindUntil) {
        for (std::int64_t n = EmissionTicks(t, d, kWindTick); n > 0; --n) {
            const double swirlLife = 0.7 + 0.2 * U();
            const float s = scale * 23.8f * (0.8f + 0.4f * U());
            SpawnWindSwirl(swirlLife, position.data(), 0.4f * s, s, 0xc8ffffff, 2);
            SpawnWindSwirl(swirlLife, position.data(), 0.2f * s, 0.7f * s, 0xc8ffffff, 2);
        }
    }
    if (spikeCount < kSpikeCount) {
        // A long step makes several spikes at once; the second condition stops at 25, which keeps
        // the index inside the direction table.
        for (std::int64_t n = EmissionTicks(t, d, kSpikeTick); n > 0 && spikeCount < kSpikeCount;
             --n)
            MakeSpike(spikeCount++);
    }
    // Requiring prev below life and t at or past it makes the closing sounds play on the crossing
    // step alone.
    if (spikeCount == kSpikeCount && t >= life && prev < life) {
        for (const char* sound : {"ef095", "ef376", "ef806", "ef803"})
            PlaySoundEffect(sound, 100, 0);
    }
    const double end = life + kAfterLife;
    // False comes only on the step that crosses the end; a life of 2 ends at 3.9.
    return !(t >= end && prev < end);
}

void CGlaciation::MakeSpike(std::uint32_t index) {
    const std::array<float, 3>& d = SpikeDirections()[index];
    // What is left of the burst's life, so that spikes made at different times shatter together:
    // with a life of 2, one made at 0.1 lives 1.9.
    const double rest = life - time;
    const float w = scale * 3 * (0.8f + 0.4f * U());

    SEffectModelParam param;
    param.position = position;
    param.scale = {w, 0, w};
    param.topColour = param.bottomColour = kIceColour;
    param.uvRect = {0, 0, 2, 3};
    auto* spike = new CEffectModel(rest, param, kLayer);
    const std::uint32_t segments = 3 + (RawBit() ? 1u : 0u);
    // Without a mesh the model is deleted and its glows are skipped, but the cross flash below
    // still comes.
    if (!spike->mesh.CreateSphere(segments, 2, 0, kPi)) {
        delete spike;
    } else {
        GetEffectTexture(spike->texture, "ice_00");
        spike->onLifeEnd = ShatterIceSpike;
        // The cast drops the fraction: a scale of 1 gives 17, while 0.05 gives 0, which means no
        // darts.
        spike->onLifeEndValue = static_cast<std::uint32_t>(scale * 17);
        spike->mesh.SetAlphaGradient(255, -240, EaseLinear);
        SetChannel(spike->alphaChannel, TweenFloatTo, EaseAlwaysOne, {1});
        const float u0 = 0.1f * U();
        const float v0 = 0.1f + 0.2f * U();
        SetChannel(spike->uvRectChannel, TweenVec4To, EaseLinear, {u0, v0, 2, 3});
        spike->axis = d;
        spike->lieAcrossAxis = 1;
        // Steeper spikes are longer: 24 * scale straight up, 18 at 45 degrees and 12 when level.
        // The model starts with length 0 and shoots out to this.
        const float length = (std::asin(d[1]) / (kPi / 2) + 1) * 12 * scale;
        SetChannel(spike->scaleChannel, TweenVec3To, EaseQuickSqrt15, {w, length, w});

        const std::uint32_t glowColours[2] = {0xa0643296, 0xa06464c8};
        for (const std::uint32_t colour : glowColours) {
            // The square root shifts the glow towards the tip: 0.25 lands halfway along the spike.
            const float r = std::sqrt(U());
            const float at[3] = {position[0] + d[0] * length * r, position[1] + d[1] * length * r,
                                 position[2] + d[2] * length * r};
            if (CBillboard* glow =
                    NewBillboard("ball_02", rest, Start(at, 0.8f * w, 0, colour), kLayer))
                Envelope(*glow, 0.1f, 0.9f);
        }
    }

    // The cross flash twinkles above the point whether or not the spike came.
    float dir[3];
    RandomDirection(dir);
    const float reach = std::sqrt(U()) * 8.5f * scale;
    const float spread = reach * (1 + 0.5f * U());
    const float at[3] = {position[0] + dir[0] * spread,
                         position[1] + 8.5f * scale + dir[1] * spread,
                         position[2] + dir[2] * spread};
    const double flashLife = 1.5 + 0.7 * U();
    const float size = (2 + 2 * U()) * scale;
    SpawnCrossFlash(at, 0xff6464c8, flashLife, size, kPi / 4, 0);
}

void CGlaciation::CollectRecords(std::vector<SEffectRect>& records) {
    // Nothing is reported while the effect lingers after its life.
    if (time >= life || !timer) return;
    SEffectRect rect;
    timer->GetRect(&rect.x0);
    records.push_back(rect);
}

}  // namespace efEffect

void DescribeShatterSource(const CEffectModel& model, ShatterSource& out) {
    out.world = model.WorldMatrix();
    const std::array<float, 4>& uv = model.uvRect;
    // Scales first, then shifts. For the rectangle (0.05, 0.2, 2, 3) the corner (1, 1) becomes
    // (1.95, 2.8) and then (2, 3).
    out.texture = gpu::MatrixMultiply(gpu::MatrixScaling(uv[2] - uv[0], uv[3] - uv[1], 1),
                                      gpu::MatrixTranslation(uv[0], uv[1], 0));
    std::string name;
    if (model.texture) {
        name = model.texture->name;
        // The folder goes first, so that a dot in a folder name is not taken for the extension;
        // "fx.1/ice_00.dds" leaves "ice_00".
        if (const auto slash = name.find_last_of("\\/:"); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    }
    // Cuts the name to 511 characters, leaving room for the terminator, which memcpy does not
    // bring along.
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof(out.name) - 1);
    std::memcpy(out.name, name.data(), length);
    out.name[length] = '\0';
}

bool ShatterIceSpike(CEffectModel* spike) {
    ShatterSource source;
    DescribeShatterSource(*spike, source);
    ShatterModel(spike, 13.0f, source.name, spike->layer, &source.world, &source.texture, 1.0);
    const std::uint32_t n = spike->onLifeEndValue;
    if (n == 0) return false;
    const float* from = spike->position.data();
    for (int dart = 0; dart < 2; ++dart) {
        const double life = 0.7 + 0.4 * particle_recipe::U();
        const float size = 0.6f + 0.6f * particle_recipe::U();
        const float reach = (0.7f + 0.6f * particle_recipe::U()) * float(n);
        // Gives an alpha from 80 to 179, shifted into the top byte above the colour.
        const std::uint32_t alpha = vessik::core::random_u32() % 100 + 80;
        float dir[3];
        RandomDirection(dir);
        const float to[3] = {from[0] + dir[0] * reach, from[1] + dir[1] * reach,
                             from[2] + dir[2] * reach};
        // The cast relies on SpawnIceDartTrail handing back a CBBAfter; a change of its type there
        // must be followed here.
        if (CBillboard* made = SpawnIceDartTrail(from, to, alpha << 24 | 0x006464c8, size, life))
            static_cast<CBBAfter*>(made)->afterLife = life / 3;
    }
    return false;
}

void HoldIceTextures(SEffectResources& resources) {
    for (const char* name : {"ice_00", "cross_00", "wind_00"}) {
        gpu::Ref<D3DTexture> texture;
        // Detach passes the reference on to the list; otherwise the local Ref would release it at
        // the end of the pass.
        if (GetEffectTexture(texture, name)) resources.textures.push_back(texture.Detach());
    }
}
