// The full-screen cut-in of a special attack: one or two character pictures
// that sweep across the screen with a trail of after-images, over two
// scrolling light bands and a soft flash. This unit builds the cut-in (which
// pictures it loads and how, the sweep preset of picture 10, the start
// sounds) and releases it; what it shows frame by frame is the job of its
// update and draw, which are not built yet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/billboard_variants.h"
#include "effect/effect_list.h"
#include "effect/effect_resources.h"
#include "effect/tweens.h"

namespace efEffect {

// Released in the members' order: the owned objects and bands, the key
// lists, the texture slots, then the resources' references.
class CCutIn : public CEffect {
public:
    static constexpr std::size_t kTrackSlots = 16;

    // Layer 8, appended to the effect list (update group 2 while
    // g_effectHold is set). `picture` d with `variant` c (below 0: none) names
    // picture 1, `secondPicture` (0: none) picture 2 in c's letter form;
    // `position` and `scalePair` fill every after-image of a picture without
    // the sweep preset. The sound switch picks the voiced start sounds.
    CCutIn(std::int32_t picture, std::int32_t variant, std::int32_t secondPicture,
           float scaleArgument, const float* position, const float* scalePair, std::uint8_t mirror,
           std::uint8_t sound);

    // Stand-in until the cut-in's frame-by-frame motion and drawing are
    // built: it ends the cut-in at its first update, so nothing is shown.
    bool Update(double dt) override;

    // The sweep preset: in from beyond one edge along `direction`, a slow
    // drift through the centre, out along `exit` (null: `direction`); the
    // pictures' offset moves along `offset` (null: `direction`; a zero
    // vector stays zero). Also fills every used after-image slot and makes
    // the two bands and, with the flash switch, the flash.
    void SetSweep(const float* direction, const float* exit, const float* offset);

    // Picture 1's name for d and c: "effect\cut%03d" (d >= 1000: four
    // digits) without a variant, else the letter form of PictureNameWithLetter.
    static std::string PictureName(std::int32_t picture, std::int32_t variant);
    // "effect\cutin%02d%c" below 100, "%03d%c" below 1000, else "%04d%c",
    // with the letter 'a' + c.
    static std::string PictureNameWithLetter(std::int32_t picture, std::int32_t variant);

    float screenScale;
    std::array<float, 6> pictureFactors{1, 1, 1, 1, 1, 1};  // picture 1: 0-1, picture 2: 2-3
    std::array<float, 6> pictureOffsets{};
    std::array<float, 4> tint{1, 1, 1, 1};  // red, green, blue colour the flash
    float scaleArgument;
    std::uint8_t mirror;
    std::uint8_t flashSwitch = 1;
    float startOffset = 0;
    SEffectResources resources;  // the loaded pictures, one reference each
    gpu::Ref<D3DTexture> picture1, picture2;
    std::array<gpu::Ref<D3DTexture>, 2> furtherTextures;  // filled by the update
    std::array<std::unique_ptr<C2DPlane>, 2> bands;       // owned, drawn by the cut-in
    std::array<std::unique_ptr<CBillboard>, 6> owned;     // made by the update
    double afterImageStep = 1.0 / 15;
    std::int32_t afterImageCount = 10;
    // Slot 0 the current screen position, slots 1 to count - 1 the
    // after-images.
    std::array<std::array<float, 3>, kTrackSlots> track1{}, track2{};
    std::array<std::array<float, 2>, kTrackSlots> scales1{}, scales2{};
    std::array<float, 3> currentOffset{};
    float currentAlpha1 = 0, currentAlpha2 = 0;
    float bandDepth = 5.0f;
    std::vector<double> keyDurations;
    std::vector<EaseFunction> keyCurves;  // null: no curve
    std::vector<std::array<float, 3>> positionKeys1, positionKeys2, offsetKeys;
    std::vector<float> alphaRow1, alphaRow2;

private:
    // Loads a picture into `slot` and the resources; a picture that cannot
    // be read leaves the slot null.
    void LoadPicture(const std::string& name, gpu::Ref<D3DTexture>& slot);
    void MakeBand(std::size_t index, const float* centre, float diagonal, float angle);
    void MakeFlash(const float* centre, float diagonal, float angle);
};

}  // namespace efEffect
