/*
 * Builds the screen-wide picture sweep and the light planes behind it. The constructor resolves
 * and loads one or two pictures, then either lets SetSweep lay out the motion (picture 10) or
 * fills the after-image slots from the caller's position and scale, and starts the sounds last.
 * SetSweep sizes its keys and planes from the device viewport, so it reads that first and hands
 * centre, diagonal and angle to MakeBand and MakeFlash. The bands stay owned by the cut-in, while
 * the flash goes to Register. Update returns false at once, so the key lists and tracks are
 * prepared here but not played.
 */
#include "effect/cut_in.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/frame_hooks.h"
#include "effect/particle_recipe.h"
#include "effect/sound_effect.h"
#include "effect/vertex_mgr.h"
#include "graphics/d3d_application.h"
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
// Comes to about 1.133 seconds (0.267 + 0.6 + 0.267). The bands and the flash take it as their
// lifetime, so it must remain the sum of the first three key durations.
constexpr double kSweepLife = kSweepIn + kSweepDrift + kSweepOut;

// The unit vector of `v`; a zero vector stays zero.
Vec3 Unit(const float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Avoids dividing zero by zero. Picture 10 passes a zero offset, and its offset keys then all
    // stay at zero.
    if (length == 0) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 Scaled(const Vec3& v, float k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}

// Clamps first, then rounds to the nearest step, so 0.5 gives 128 and a tint outside 0 to 1 cannot
// spill into the neighbouring colour byte once shifted.
std::uint32_t ColourByte(float fraction) {
    return static_cast<std::uint32_t>(std::clamp(fraction, 0.0f, 1.0f) * 255 + 0.5f);
}

// Without an application or a device the default-constructed viewport is returned.
gpu::Viewport DeviceViewport() {
    gpu::Viewport viewport;
    if (d3d_app != nullptr && d3d_app->device != nullptr) d3d_app->device->GetViewport(&viewport);
    return viewport;
}

// A screen plane of the cut-in: not projected, centred on `centre`.
SBillboardParam PlaneStart(const float* centre, float depth, float diagonal, float angle,
                           std::uint32_t colour, const std::array<float, 4>& uv) {
    SBillboardParam param;
    const float at[3] = {centre[0], centre[1], depth};
    // Both sides are equal: a viewport of 800 by 600 has a diagonal of 1000 and gives 600 by 600.
    const float size[2] = {0.6f * diagonal, 0.6f * diagonal};
    SBillboardParam::Set(param, angle, at, size, colour, uv.data());
    return param;
}

}  // namespace

std::string CCutIn::PictureName(std::int32_t picture, std::int32_t variant) {
    if (variant >= 0) return PictureNameWithLetter(picture, variant);
    char name[32];
    // Three digits are zero-padded, so picture 10 becomes "effect\cut010" and 1234 becomes
    // "effect\cut1234".
    std::snprintf(name, sizeof name, picture < 1000 ? "effect\\cut%03d" : "effect\\cut%04d",
                  picture);
    return name;
}

std::string CCutIn::PictureNameWithLetter(std::int32_t picture, std::int32_t variant) {
    // Picture 10 with variant 1 gives "effect\cutin10b", and picture 250 with variant 0 gives
    // "effect\cutin250a".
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
        const float in[3] = {1, 4, 0}, out[3] = {-5, 1, 0}, still[3] = {0, 0, 0};
        SetSweep(in, out, still);
        startOffset = -1.5f;
    }
    // Empty key durations mean that SetSweep has not run. After the preset the slots already hold
    // its own start positions and unit scales, which this loop would overwrite.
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
    // A path that is still relative after the first lookup is resolved once more under the effect
    // pictures.
    if (win::PathIsRelative(std::string_view(readFrom)))
        readFrom = CPathTable::Get(path_category::kEffectPicture, readFrom.c_str());
    D3DTexture* texture = nullptr;
    // A failed read returns before the resources or the slot are touched, so the cut-in goes on
    // without that picture.
    if (GetTextureByName(readFrom.c_str(), &texture, 0, 0, ChooseTextureFormat(readFrom.c_str()),
                         gpu::Pool::kManaged) < 0 ||
        texture == nullptr)
        return;
    resources.textures.push_back(texture);
    GetEffectTexture(slot, path.c_str());
}

bool CCutIn::Update(double) {
    // The sweep, the after-image history and the drawing are not built yet:
    // end at once rather than hold the effect list with a picture that is
    // never shown.
    return false;
}

void CCutIn::SetSweep(const float* direction, const float* exit, const float* offset) {
    const gpu::Viewport viewport = DeviceViewport();
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float diagonal = std::sqrt(w * w + h * h);
    const Vec3 d1 = Unit(direction);
    const Vec3 dx = exit != nullptr ? Unit(exit) : d1;
    const Vec3 d3 = offset != nullptr ? Unit(offset) : d1;

    // With the default 10 after-images 1/15 s apart this adds about 0.667 s after the sweep, as a
    // fourth duration without a curve.
    const double trail = double(afterImageCount) * afterImageStep;
    keyDurations = {kSweepIn, kSweepDrift, kSweepOut, trail};
    keyCurves = {EaseSqrt, EaseLinear, EaseSquare, nullptr};
    // With a diagonal of 1000 the distances run -2000, -40, 40, 2000. The outer keys lie two
    // diagonals out, beyond the screen in whatever direction, and only the last one follows the
    // exit direction.
    positionKeys1 = {Scaled(d1, -2 * diagonal), Scaled(d1, -40), Scaled(d1, 40),
                     Scaled(dx, 2 * diagonal)};
    // Picture 2 takes the same keys backwards, so it starts where picture 1 ends.
    positionKeys2.assign(positionKeys1.rbegin(), positionKeys1.rend());
    offsetKeys = {Scaled(d3, -120), Scaled(d3, -60), Scaled(d3, 60), Scaled(d3, 120)};
    alphaRow1 = {0, 0, 0, 1};
    alphaRow2 = {0, 1, 1, 0};
    for (std::size_t i = 0; i < std::size_t(afterImageCount); ++i) {
        track1[i] = positionKeys1.front();
        track2[i] = positionKeys2.front();
        scales1[i] = scales2[i] = {1, 1};
    }

    // The planes are turned a quarter turn from the exit direction, not from the entry. For
    // picture 10, leaving along (-5, 1), that is about 168.7 + 90 = 258.7 degrees.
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
    const Look& look = kLooks[index];
    bands[index].reset();
    auto band = std::make_unique<C2DPlane>(
        kSweepLife, PlaneStart(centre, bandDepth, diagonal, angle, look.colour, look.uv), 5);
    band->projected = 0;
    GetEffectTexture(band->texture, "cutin");
    Envelope(*band, look.fadeIn, 0.75f);
    // Adding one amount to the second and fourth entries keeps their difference, so the picture
    // scrolls without stretching.
    SetChannel(band->uvRectChannel, TweenVec4By, EaseSquare, {0, look.scroll, 0, look.scroll});
    // The second band starts 0.1 s into its life, ahead of the first.
    band->time = look.startTime;
    bands[index] = std::move(band);
}

void CCutIn::MakeFlash(const float* centre, float diagonal, float angle) {
    // The tint is read once, here. When the constructor runs the preset it is still the default
    // white, giving 0x80ffffff, and later changes do not reach this flash. The unsigned 0x80 keeps
    // the shift into the top byte from overflowing a signed int.
    const std::uint32_t colour =
        0x80u << 24 | ColourByte(tint[0]) << 16 | ColourByte(tint[1]) << 8 | ColourByte(tint[2]);
    auto* flash = new C2DPlane(
        kSweepLife,
        PlaneStart(centre, 0, diagonal, angle + kPi / 2, colour, {0.1f, 0.6f, 0.4f, 1.4f}), 5);
    flash->projected = 0;
    // The envelope is set only when Register accepts the flash; after a null result the pointer is
    // not used again.
    if (Register("effect06", flash) != nullptr) Envelope(*flash, 0.25f, 0.75f);
}

}  // namespace efEffect
