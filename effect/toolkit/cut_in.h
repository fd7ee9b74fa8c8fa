// The full-screen cut-in of a special attack: one or two character pictures
// that sweep across the screen with a trail of after-images, over two
// scrolling light bands and a soft flash. This unit builds the cut-in (which
// pictures it loads and how, the sweep preset of picture 10, the start
// sounds), moves it along its track with a trail of after-images, draws it
// flat over the screen (laid out for a 1280 x 720 screen) and releases it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/tweens.h"
#include "effect/toolkit/billboard_variants.h"

namespace efEffect {

// Released in this order: the bands and the owned objects, the key lists,
// the texture slots, then the resources' references.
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

    ~CCutIn() override;

    // Follows the track (picture positions and the flash), runs the bands
    // and shifts the after-images once per interval crossed. False only when
    // the track passes the end of a hold key: a cut-in without a track
    // never ends by itself and stays until the effect list is cleared.
    bool Update(double dt) override;
    // The bands additively, then each picture's trail, oldest first, with
    // the white flash burnt over it; nothing at opacity 0 or without
    // picture 1. Every state it sets and the quad depth come back.
    bool Draw() override;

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
    // Width and height factors: picture 1 0-1, picture 2 2-3.
    std::array<float, 6> pictureFactors{1, 1, 1, 1, 1, 1};
    // Pixel offsets at size 1, laid out as the factors.
    std::array<float, 6> pictureOffsets{};
    // Red, green, blue and alpha: the flash billboard's colour and where the
    // after-images' colour starts (the current image is white).
    std::array<float, 4> tint{1, 1, 1, 1};
    float scaleArgument;  // the opacity: 0 hides the cut-in, else scales its alpha
    std::uint8_t mirror;
    std::uint8_t flashSwitch = 1;
    float startOffset = 0;
    SEffectResources resources;  // the loaded pictures, one reference each
    gpu::Ref<D3DTexture> picture1, picture2;
    std::array<gpu::Ref<D3DTexture>, 2> furtherTextures;  // filled by the update
    std::array<std::unique_ptr<C2DPlane>, 2> bands;       // owned, drawn by the cut-in
    std::array<std::unique_ptr<CBillboard>, 6> owned;     // made by the update
    double afterImageStep = double(1.0f / 15);            // seconds between after-image samples
    std::int32_t afterImageCount = 10;                    // used slots, at most kTrackSlots
    // Slot 0 the current screen position, slots 1 to count - 1 the
    // after-images.
    std::array<std::array<float, 3>, kTrackSlots> track1{}, track2{};
    std::array<std::array<float, 2>, kTrackSlots> scales1{}, scales2{};
    std::array<float, 3> currentOffset{};  // read by no update yet
    // The white flash, 0 to 1, that the track takes from alpha row 1; alpha
    // row 2's counterpart is read by no update yet.
    float flash = 0, currentAlpha2 = 0;
    float bandDepth = 5.0f;
    std::vector<double> keyDurations;
    std::vector<EaseFunction> keyCurves;  // null: hold the key
    std::vector<std::array<float, 3>> positionKeys1, positionKeys2, offsetKeys;
    std::vector<float> alphaRow1, alphaRow2;

private:
    // Loads a picture into `slot` and the resources; a picture that cannot
    // be read leaves the slot null.
    void LoadPicture(const std::string& name, gpu::Ref<D3DTexture>& slot);
    void MakeBand(std::size_t index, const float* centre, float diagonal, float angle);
    void MakeFlash(const float* centre, float diagonal, float angle);
    void HoldKey(std::size_t key);
    // Between key `key` and the next at `u` (0 to 1) of the way.
    void MoveBetweenKeys(std::size_t key, EaseFunction curve, float u);
    void DrawTrail(D3DTexture& picture, const gpu::Rect& source, float aspect,
                   const std::array<std::array<float, 3>, kTrackSlots>& positions,
                   const std::array<std::array<float, 2>, kTrackSlots>& sizes, std::size_t factor,
                   const float* centre) const;
    std::size_t UsedSlots() const;
};

}  // namespace efEffect

// A cut-in of update group 2 with letter index 0, opacity 1, at the screen
// centre, `size` both ways, mirrored when `facing` is negative. The hold
// flag is cleared afterwards, not restored, as the group-2 update does.
void SpawnCutIn(std::int32_t picture, std::int32_t secondPicture, float size, std::int32_t facing,
                bool voices);
