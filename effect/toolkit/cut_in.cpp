/*
 * Runs a full-screen picture cut-in: up to two pictures with fading trails over scrolling bands.
 * Slot 0 of each track holds the current position, and the higher slots hold older ones. Update
 * moves slot 0 between timed keys and then shifts the trail, while Draw paints the slots from
 * oldest to newest. Without keys the pictures stay where the constructor put them.
 */
#include "effect/toolkit/cut_in.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/frame_hooks.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/toolkit/particle_recipe.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "platform/win/path.h"
#include "vlib/path_table.h"

using namespace particle_recipe;

namespace efEffect {

namespace {

using Vec3 = std::array<float, 3>;

constexpr std::int32_t kSweptPicture = 10;
constexpr double kSweepIn = 4.0 / 15;
constexpr double kSweepDrift = 0.6;
constexpr double kSweepOut = 4.0 / 15;
// Comes to 1.133 seconds. The bands and the flash plane live this long, while the picture keys run
// on for one more trail length.
constexpr double kSweepLife = kSweepIn + kSweepDrift + kSweepOut;

// The unit vector of `v`; a zero vector stays zero.
Vec3 Unit(const float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 Scaled(const Vec3& v, float k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}

// A fraction as a colour byte: 1 and above 255, 0 and below 0, else
// rounded.
std::uint32_t ColourByte(float fraction) {
    return static_cast<std::uint32_t>(std::clamp(fraction, 0.0f, 1.0f) * 255 + 0.5f);
}

// A value meant to lie in 0 to 255 as a byte, truncated; beyond the range
// (an opacity above 1) it saturates rather than wrapping round.
std::uint32_t TruncatedByte(float alpha) {
    return static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
}

gpu::Viewport DeviceViewport() {
    gpu::Viewport viewport;
    // Without a device the viewport is returned as its default construction left it.
    if (d3d_app != nullptr && d3d_app->device != nullptr) d3d_app->device->GetViewport(&viewport);
    return viewport;
}

// A screen plane of the cut-in: not projected, centred on `centre`.
SBillboardParam PlaneStart(const float* centre, float depth, float diagonal, float angle,
                           std::uint32_t colour, const std::array<float, 4>& uv) {
    SBillboardParam param;
    const float at[3] = {centre[0], centre[1], depth};
    // The size depends on the diagonal and is equal on both axes: an 800 by 600 viewport has a
    // diagonal of 1000 and gives 600 by 600, whatever the angle.
    const float size[2] = {0.6f * diagonal, 0.6f * diagonal};
    SBillboardParam::Set(param, angle, at, size, colour, uv.data());
    return param;
}

}  // namespace

std::string CCutIn::PictureName(std::int32_t picture, std::int32_t variant) {
    // A negative variant selects the plain series without a letter: picture 7 gives effect\cut007
    // with variant -1, but effect\cutin07a with variant 0.
    if (variant >= 0) return PictureNameWithLetter(picture, variant);
    char name[32];
    std::snprintf(name, sizeof name, picture < 1000 ? "effect\\cut%03d" : "effect\\cut%04d",
                  picture);
    return name;
}

std::string CCutIn::PictureNameWithLetter(std::int32_t picture, std::int32_t variant) {
    // The number is padded to two digits below 100: picture 7 with variant 2 gives
    // effect\cutin07c, and picture 123 gives effect\cutin123c. Variants 0 to 25 map to a to z.
    const char* pattern = picture < 100    ? "effect\\cutin%02d%c"
                          : picture < 1000 ? "effect\\cutin%03d%c"
                                           : "effect\\cutin%04d%c";
    char name[40];
    std::snprintf(name, sizeof name, pattern, picture, static_cast<char>('a' + variant));
    return name;
}

CCutIn::CCutIn(std::int32_t picture, std::int32_t variant, std::int32_t secondPicture,
               float scaleArgument_, const float* position, const float* scalePair,
               std::uint8_t mirror_, std::uint8_t sound)
    : CEffect(8, /*updateMask=*/1, /*drawMask=*/1, 0, 3),
      screenScale(static_cast<float>(app::screen_scale())),
      scaleArgument(scaleArgument_),
      mirror(mirror_) {
    LoadPicture(PictureName(picture, variant), picture1);
    if (secondPicture != 0) {
        LoadPicture(PictureNameWithLetter(secondPicture, variant), picture2);
    }
    if (picture == kSweptPicture) {
        pictureOffsets[0] = -20;
        pictureOffsets[1] = 110;
        // SetSweep normalises these, so their lengths don't matter: {1, 4, 0} becomes about (0.24,
        // 0.97, 0). The zero vector stays zero and so zeroes the offset keys, whereas a null
        // pointer would make them follow the direction of entry.
        const float in[3] = {1, 4, 0}, out[3] = {-5, 1, 0}, still[3] = {0, 0, 0};
        SetSweep(in, out, still);
        startOffset = -1.5f;
    }
    // Keys exist at this point just for the swept picture, whose slots SetSweep has filled. For
    // other pictures the whole trail starts at the given position and scale; the swept one ignores
    // both arguments.
    if (keyDurations.empty()) {
        for (std::size_t i = 0; i < std::size_t(afterImageCount); ++i) {
            std::copy_n(position, 3, track1[i].begin());
            std::copy_n(position, 3, track2[i].begin());
            scales1[i] = scales2[i] = {scalePair[0], scalePair[1]};
        }
    }
    if (sound != 0) {
        PlaySoundEffect("ef70z2", 100, 0);
        PlaySoundEffect("ef906", 100, 0.9);
        PlaySoundEffect("ef907", 100, 0.9);
    } else {
        PlaySoundEffect("ef720", 100, 0);
    }
}

void CCutIn::LoadPicture(const std::string& name, gpu::Ref<D3DTexture>& slot) {
    const std::string path = CPathTable::Get(path_category::kPicture, name.c_str());
    std::string readFrom = path;
    // The first lookup may yield a relative path, which is then looked up again in the second
    // category. The file is read from that result, but the slot is filled under the first path.
    if (win::PathIsRelative(std::string_view(readFrom)))
        readFrom = CPathTable::Get(path_category::kEffectPicture, readFrom.c_str());
    D3DTexture* texture = nullptr;
    // On failure the slot stays empty. Draw tests for that: without the first picture it paints
    // nothing, and without the second it leaves out that trail.
    if (GetTextureByName(readFrom.c_str(), &texture, 0, 0, ChooseTextureFormat(readFrom.c_str()),
                         gpu::Pool::kManaged) < 0 ||
        texture == nullptr)
        return;
    resources.textures.push_back(texture);
    GetEffectTexture(slot, path.c_str());
}

CCutIn::~CCutIn() {
    // The bands, owned objects and picture slots let go of their textures before `resources` drops
    // the references that LoadPicture stored there.
    for (auto& band : bands) band.reset();
    for (auto& object : owned) object.reset();
    keyDurations = {};
    keyCurves = {};
    positionKeys1 = {};
    positionKeys2 = {};
    offsetKeys = {};
    alphaRow1 = {};
    alphaRow2 = {};
    picture1.Reset();
    picture2.Reset();
    for (auto& texture : furtherTextures) texture.Reset();
    resources.Clear();
}

// The clamp keeps the trail loops in Update and DrawTrail inside the fixed arrays, whatever the
// count is set to.
std::size_t CCutIn::UsedSlots() const {
    return std::size_t(std::clamp<std::int32_t>(afterImageCount, 0, std::int32_t(kTrackSlots)));
}

bool CCutIn::Update(double dt) {
    if (!keyDurations.empty()) {
        double start = 0;
        for (std::size_t i = 0; i < keyDurations.size(); ++i) {
            const double length = keyDurations[i];
            const EaseFunction curve = i < keyCurves.size() ? keyCurves[i] : nullptr;
            if (curve == nullptr) {
                // A null curve marks a key that is held instead of left. When its time is over the
                // cut-in ends. For the sweep this is the last key, at 1.133 seconds, and it lasts
                // one trail length so that the older images can catch up.
                if (time >= start + length) return false;
                HoldKey(i);
                break;
            }
            if (start + length > time) {
                // At time 0.5 the sweep is in its second key: (0.5 - 0.267) / 0.6 gives 0.39. From
                // time 0 on, a key of zero length fails the test above and is passed over, so it
                // never becomes the divisor.
                MoveBetweenKeys(i, curve, static_cast<float>((time - start) / length));
                break;
            }
            start += length;
        }
    }

    for (auto& band : bands) {
        if (!band) continue;
        band->time += dt;
        // The bands are held here and not registered, so this loop has to run them. One with a
        // negative time waits without an update, and one that reports its end is released, which
        // leaves an empty entry that Draw skips.
        if (band->time >= 0 && !band->Update(dt)) band.reset();
    }

    // Once every used slot has taken the current image, more shifts change
    // nothing: a huge frame costs no more than a full trail.
    const std::int64_t ticks =
        std::min<std::int64_t>(EmissionTicks(time, dt, afterImageStep), std::int64_t(UsedSlots()));
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        // Copies from the old end down, so that each slot takes its neighbour's value before that
        // is overwritten. Two ticks turn A, b, c, d into A, A, A, b. With no used slots the start
        // index would wrap round, but then `ticks` is 0 and this line isn't reached.
        for (std::size_t k = UsedSlots() - 1; k > 0; --k) {
            track1[k] = track1[k - 1];
            track2[k] = track2[k - 1];
            scales1[k] = scales1[k - 1];
            scales2[k] = scales2[k - 1];
        }
    }
    return true;
}

void CCutIn::HoldKey(std::size_t i) {
    // A list too short for this key leaves its value as it was, so the lists may differ in length.
    if (i < positionKeys1.size()) track1[0] = positionKeys1[i];
    if (i < positionKeys2.size()) track2[0] = positionKeys2[i];
    if (i < alphaRow1.size()) flash = alphaRow1[i];
}

void CCutIn::MoveBetweenKeys(std::size_t i, EaseFunction curve, float u) {
    // Each picture calls the curve itself, as a curve may draw at random.
    const auto between = [&](const std::vector<Vec3>& keys, Vec3& out) {
        if (i >= keys.size()) return;
        const Vec3& from = keys[i];
        // The last key has no successor and blends with itself, so the picture rests there.
        const Vec3& to = keys[std::min(i + 1, keys.size() - 1)];
        const float c = curve(u);
        for (std::size_t axis = 0; axis < 3; ++axis)
            out[axis] = from[axis] + (to[axis] - from[axis]) * c;
    };
    between(positionKeys1, track1[0]);
    between(positionKeys2, track2[0]);
    if (i < alphaRow1.size()) {
        const float from = alphaRow1[i];
        const float to = alphaRow1[std::min(i + 1, alphaRow1.size() - 1)];
        // The flash follows the raw fraction u and not the curve, so it rises evenly even while
        // the picture accelerates.
        flash = from + (to - from) * u;
    }
}

bool CCutIn::Draw() {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    // Nothing to paint still returns true, so a missing picture or device is not reported as an
    // end from here.
    if (scaleArgument == 0 || !picture1 || device == nullptr) return true;

    // The pictures lie at the band depth in front of the camera's look-at
    // point; nothing depends on it with depth testing and writing off.
    const float savedDepth = D3D_QuadDepth;
    // D3D_QuadDepth is a global, so the value saved above is written back before the final return;
    // otherwise later quads would be drawn at the cut-in's depth.
    const gpu::Vector3 reference{d3d_app->at.x, d3d_app->at.y, bandDepth};
    D3D_QuadDepth = gpu::Vec3TransformCoord(reference, d3d_app->camera).z;
    gpu::Viewport viewport;
    device->GetViewport(&viewport);
    const float centre[2] = {
        float(d3d_app->present_parameters.back_buffer_width) / 2 + float(viewport.x),
        float(d3d_app->present_parameters.back_buffer_height) / 2 + float(viewport.y)};

    {
        vessik::graphic::state_stack_t states;
        states.stage(0, gpu::kTssColorOp, gpu::kTopModulate);
        states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        states.render(gpu::kRsZEnable, 0);
        states.render(gpu::kRsZWriteEnable, 0);

        for (auto& band : bands) {
            if (!band) continue;
            vessik::graphic::state_stack_t additive;
            // The bands' UVs go beyond 1, up to 2 across and further as they scroll, so the
            // texture has to repeat and not stretch its edge.
            additive.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
            additive.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
            additive.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
            additive.render(gpu::kRsDestBlend, gpu::kBlendOne);
            band->position[2] = D3D_QuadDepth;
            band->DrawAlone();
        }

        // A mirrored picture negates the source width; through the aspect
        // the destination's edges change places too.
        const std::int32_t width = std::int32_t(picture1->image_width);
        const std::int32_t height = std::int32_t(picture1->image_height);
        const gpu::Rect source{0, 0, mirror != 0 ? -width : width, height};
        // A height of 0 gives an aspect of 0, which avoids the division and collapses the picture
        // to no width.
        const float aspect = height != 0 ? float(source.right) / float(height) : 0;
        // The second picture goes first, so the first one covers it where they cross. The factor
        // argument is the index of the picture's pair in pictureFactors and pictureOffsets.
        if (picture2) DrawTrail(*picture2, source, aspect, track2, scales2, /*factor=*/2, centre);
        DrawTrail(*picture1, source, aspect, track1, scales1, /*factor=*/0, centre);
    }
    D3D_QuadDepth = savedDepth;
    return true;
}

void CCutIn::DrawTrail(D3DTexture& picture, const gpu::Rect& source, float aspect,
                       const std::array<std::array<float, 3>, kTrackSlots>& positions,
                       const std::array<std::array<float, 2>, kTrackSlots>& sizes,
                       std::size_t factor, const float* centre) const {
    const std::size_t used = UsedSlots();
    // The picture stays whole until the flash reaches 0.5 and then fades: 0.75 gives 0.5, and 1
    // gives 0.
    const float fade = flash < 0.5f ? 1.0f : 2 - 2 * flash;
    // The multiplication repeats one byte in red, green and blue: a flash of 0.5 gives 127, hence
    // 0x7F7F7F.
    const std::uint32_t white = TruncatedByte(std::min(flash, 1.0f) * 255) * 0x010101u;
    // Counts down from the oldest slot, so newer images land on top. Testing before the decrement
    // lets an unsigned k reach 0 and stop.
    for (std::size_t k = used; k-- > 0;) {
        const float sx = sizes[k][0] * pictureFactors[factor] * screenScale;
        const float sy = sizes[k][1] * pictureFactors[factor + 1] * screenScale;
        const float px = positions[k][0], py = positions[k][1];
        // The picture offset grows with the picture's scale; the track position below is added as
        // plain pixels.
        const auto moveX = std::int32_t(sx * pictureOffsets[factor] + centre[0]);
        const auto moveY = std::int32_t(sy * pictureOffsets[factor + 1] + centre[1]);
        const gpu::Rect dest{
            std::int32_t(px - 512 * sx * aspect) + moveX, std::int32_t(py - 512 * sy) + moveY,
            std::int32_t(px + 512 * sx * aspect) + moveX, std::int32_t(py + 512 * sy) + moveY};

        // With 4 slots f runs from 1 for the newest to 0.25 for the oldest. The oldest then gets
        // 0.25 * 0.4 * 255, an alpha of 25 at full opacity. The same f mixes the colour from the
        // tint towards white, so the newest image is untinted.
        const float f = float(used - k) / float(used);
        const float older = k == 0 ? 1.0f : 0.4f;
        const std::uint32_t alpha = TruncatedByte(fade * scaleArgument * f * older * 255);
        const std::uint32_t colour = alpha << 24 | ColourByte(tint[0] + f * (1 - tint[0])) << 16 |
                                     ColourByte(tint[1] + f * (1 - tint[1])) << 8 |
                                     ColourByte(tint[2] + f * (1 - tint[2]));
        picture.DrawQuadRect(dest, &source, colour, 0);
        // During a flash the same rectangle is painted again, adding light in place of covering.
        // It shares the image's alpha, so it fades out along with the picture.
        if (flash > 0) {
            vessik::graphic::state_stack_t burn;
            burn.stage(0, gpu::kTssColorOp, gpu::kTopModulate4x);
            burn.render(gpu::kRsDestBlend, gpu::kBlendOne);
            picture.DrawQuadRect(dest, &source, alpha << 24 | white, 0);
        }
    }
}

void CCutIn::SetSweep(const float* direction, const float* exit, const float* offset) {
    const gpu::Viewport viewport = DeviceViewport();
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float diagonal = std::sqrt(w * w + h * h);
    const Vec3 d1 = Unit(direction);
    const Vec3 dx = exit != nullptr ? Unit(exit) : d1;
    const Vec3 d3 = offset != nullptr ? Unit(offset) : d1;

    const double trail = double(afterImageCount) * afterImageStep;
    keyDurations = {kSweepIn, kSweepDrift, kSweepOut, trail};
    keyCurves = {EaseSqrt, EaseLinear, EaseSquare, nullptr};
    // With a diagonal of 1000 the picture rushes from -2000 to -40 along the entry direction,
    // drifts to 40, then leaves to 2000 along the exit direction. Two diagonals from the centre
    // put the start and end well outside the viewport.
    positionKeys1 = {Scaled(d1, -2 * diagonal), Scaled(d1, -40), Scaled(d1, 40),
                     Scaled(dx, 2 * diagonal)};
    // The second picture takes the same path backwards, so the two pass each other near the centre
    // during the drift.
    positionKeys2.assign(positionKeys1.rbegin(), positionKeys1.rend());
    offsetKeys = {Scaled(d3, -120), Scaled(d3, -60), Scaled(d3, 60), Scaled(d3, 120)};
    // The flash stays at 0 through entry and drift and climbs to 1 during the exit, so the picture
    // has faded out by the time the last key is held.
    alphaRow1 = {0, 0, 0, 1};
    alphaRow2 = {0, 1, 1, 0};
    // The whole trail starts at the first key; otherwise the older slots would show images at
    // unrelated places until enough shifts had passed.
    for (std::size_t i = 0; i < std::size_t(afterImageCount); ++i) {
        track1[i] = positionKeys1.front();
        track2[i] = positionKeys2.front();
        scales1[i] = scales2[i] = {1, 1};
    }

    // The quarter turn points the plane's v axis against the exit direction, so raising v over
    // time makes the texture stream towards the exit.
    const float angle = std::atan2(dx[1], dx[0]) + kPi / 2;
    const float centre[2] = {float(viewport.x) + w / 2, float(viewport.y) + h / 2};
    for (std::size_t band = 0; band < bands.size(); ++band) MakeBand(band, centre, diagonal, angle);
    if (flashSwitch != 0) MakeFlash(centre, diagonal, angle);
}

void CCutIn::MakeBand(std::size_t index, const float* centre, float diagonal, float angle) {
    struct Look {
        std::uint32_t colour;
        std::array<float, 4> uv;
        float fadeIn;
        float scroll;
        double startTime;
    };
    static constexpr Look kLooks[2] = {
        {0xc8ffffff, {0, 0, 2, 1}, 0.25f, 1.0f, 0.0},
        {0x64ffffff, {0, 0, 1.5f, 1}, 0.5f, 1.5f, 0.1},
    };
    // The table has two looks, so `index` must be 0 or 1.
    const Look& look = kLooks[index];
    bands[index].reset();
    auto band = std::make_unique<C2DPlane>(
        kSweepLife, PlaneStart(centre, bandDepth, diagonal, angle, look.colour, look.uv), 5);
    // A C2DPlane projects its position by default; the centre is already in pixels, so that must
    // be off.
    band->projected = 0;
    GetEffectTexture(band->texture, "cutin");
    Envelope(*band, look.fadeIn, 0.75f);
    // Both v edges get the same amount, which slides the window without stretching it: the first
    // band goes from 0..1 to 1..2.
    SetChannel(band->uvRectChannel, TweenVec4By, EaseSquare, {0, look.scroll, 0, look.scroll});
    // The second band starts 0.1 seconds into its life, so the two don't run in step.
    band->time = look.startTime;
    bands[index] = std::move(band);
}

void CCutIn::MakeFlash(const float* centre, float diagonal, float angle) {
    const std::uint32_t colour =
        0x80u << 24 | ColourByte(tint[0]) << 16 | ColourByte(tint[1]) << 8 | ColourByte(tint[2]);
    auto* flash = new C2DPlane(
        kSweepLife,
        PlaneStart(centre, 0, diagonal, angle + kPi / 2, colour, {0.1f, 0.6f, 0.4f, 1.4f}), 5);
    flash->projected = 0;
    // Unlike the bands, this plane is handed to Register and not kept here; it is touched again
    // only if it was accepted. The local name hides the member `flash`.
    if (Register("effect06", flash) != nullptr) Envelope(*flash, 0.25f, 0.75f);
}

}  // namespace efEffect

void SpawnCutIn(std::int32_t picture, std::int32_t secondPicture, float size, std::int32_t facing,
                bool voices) {
    // Positions are relative to the screen centre, which DrawTrail adds, so zeros put the picture
    // in the middle.
    const float at[3] = {0, 0, 0};
    const float sizes[2] = {size, size};
    // The flag has to be up while the constructor runs and is lowered straight after. It ends at 0
    // whatever it was before, so calls don't nest.
    g_effectHold = 1;
    new efEffect::CCutIn(picture, /*variant=*/0, secondPicture, /*opacity=*/1, at, sizes,
                         facing < 0 ? 1 : 0, voices ? 1 : 0);
    g_effectHold = 0;
}
