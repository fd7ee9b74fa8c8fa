/*
 * Grows a row of ice needles, one per interval, and keeps running until the last has lived out its
 * time. Update turns the elapsed time into ticks and calls MakeNeedle for each, which uses the
 * made counter for both the needle's place and its age. Crystals, glows, swirls and rings are
 * spawned as effects of their own, and a crystal breaks up through ShatterIceSpike when its life
 * ends.
 */
#include "effect/ice_wind_stone/ice_needle_row.h"

#include <algorithm>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/ground_flames.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "platform/win/path.h"
#include "vlib/path_table.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kIceColour = 0x006464c8;

// A bare name is looked up among the effect pictures; a path is read as is.
void HoldTexture(SEffectResources& resources, const char* name) {
    std::string path = name;
    if (win::PathIsRelative(std::string_view(path)))
        path = CPathTable::Get(path_category::kEffectPicture, name);
    D3DTexture* texture = nullptr;
    // A failed load adds nothing to the list, and the effect carries on without that picture.
    if (GetTextureByName(path.c_str(), &texture, 0, 0, ChooseTextureFormat(path.c_str()),
                         gpu::Pool::kManaged) < 0 ||
        texture == nullptr)
        return;
    resources.textures.push_back(texture);
}

}  // namespace

namespace efEffect {

CIceNeedle2::CIceNeedle2(const float* position_, const float* direction_, std::uint32_t count_,
                         float size_)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      count(std::max<std::uint32_t>(count_, 1)) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
    for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldTexture(resources, name);
}

bool CIceNeedle2::Update(double dt) {
    if (made < count) {
        const std::int64_t ticks = EmissionTicks(time, dt, interval);
        // After a long step several needles are made in one call; k tells MakeNeedle how many came
        // before it in this call.
        for (std::int64_t k = 0; k < ticks && made < count; ++k) MakeNeedle(k);
    }
    if (time >= needleLife) {
        PlaySoundEffect("ef095", 100, 0);
        PlaySoundEffect("ef376", 100, 0);
    }
    // The last needle is due at (count - 1) * interval, so a row of five ends at 0.7 s.
    return time < double(count - 1) * interval + needleLife;
}

void CIceNeedle2::MakeNeedle(std::int64_t tick) {
    // Needles stand 1.5 sizes apart: at size 2 the third one, with made at 2, is 6 from the start.
    const float along = 1.5f * size * float(made);
    const float at[3] = {position[0] + direction[0] * along,
                         position[1] + direction[1] * along + 0.3f,
                         position[2] + direction[2] * along};
    // A shatter value of 0 breaks the crystal without throwing darts.
    const std::uint32_t shatter = size > 0 ? static_cast<std::uint32_t>(size * 2) : 0;

    // Both crystals stand on the same spot and differ only in their random segment count and
    // texture offset. If one gets no mesh, the other is still tried.
    for (int crystal = 0; crystal < 2; ++crystal) {
        SEffectModelParam param;
        std::copy_n(at, 3, param.position.begin());
        param.scale = {size, 0, size};
        param.topColour = param.bottomColour = kIceColour;
        param.uvRect = {0, 0, 2, 3};
        auto* model = new CEffectModel(needleLife, param, kLayer);
        const std::uint32_t segments = 3 + (RawBit() ? 1u : 0u);
        if (!model->mesh.CreateSphere(segments, 2, 0, kPi)) {
            delete model;
            continue;
        }
        GetEffectTexture(model->texture, "ice_00");
        model->onLifeEnd = ShatterIceSpike;
        // Truncated from size * 2, so sizes below 0.5 give 0, while a size of 3 gives 6.
        model->onLifeEndValue = shatter;
        model->mesh.SetAlphaGradient(255, -240, EaseLinear);
        SetChannel(model->alphaChannel, TweenFloatTo, EaseAlwaysOne, {1});
        const float u0 = 0.1f * U();
        const float v0 = 0.1f + 0.2f * U();
        SetChannel(model->uvRectChannel, TweenColorTo, EaseLinear, {u0, v0, 2, 3});
        model->lieAcrossAxis = 1;
        model->axis = {0, 1, 0};
        // Rises from height 0 to three times its thickness. The age set below counts from made *
        // interval: the fourth needle, built at 0.21, starts at 0.06.
        SetChannel(model->scaleChannel, TweenVec3To, EaseQuickSqrt25, {size, 3 * size, size});
        // A needle made late has aged by the time it was due.
        model->time = time - double(made) * interval;
    }

    for (const std::uint32_t colour : {0xa0643296u, 0xa06464c8u})
        if (CBillboard* glow =
                NewBillboard("ball_02", needleLife, Start(at, 1.4f * size, 0, colour), kLayer))
            Envelope(*glow, 0.1f, 0.9f);

    for (int pair = 0; pair < 2; ++pair) {
        const float w = 2.8f * size * (0.8f + 0.4f * U());
        SpawnWindSwirl(needleLife, at, 0.4f * w, w, 0x64ffffff, 2);
        SpawnWindSwirl(needleLife, at, 0.2f * w, 0.7f * w, 0x64ffffff, 2);
        // Needles caught up in one update would show their rings together; the negative time
        // staggers them, by 0.16 s for the third.
        if (CBillboard* ring = SpawnPrimitivePuff("circle_04", at, 0.4, 1.2f * w, 0x3cffffff,
                                                  /*axis=*/nullptr))
            ring->time = -0.08 * double(tick);
    }
    PlaySoundEffect("ef051", 100, 0);
    // Comes last, since the position and the age above both read the needle's own index.
    ++made;
}

}  // namespace efEffect
