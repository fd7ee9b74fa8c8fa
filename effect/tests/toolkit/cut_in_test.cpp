// The cut-in: its construction (the picture names by number and letter, the
// loaded pictures and their release, the sweep preset that only picture 10
// gets, the after-images of the others, the start sounds), its motion along
// the track with the after-image history, its drawing on the recording
// device, the spawner and the dispatcher's cut-in rows.
#include "effect/toolkit/cut_in.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/math.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCutIn;
using Vec3 = std::array<float, 3>;

// The tests build cut-ins, either directly or through SpawnCutIn and CreateEffectById, and find
// spawned ones by type in the effect list. Construction is checked on the public fields. Motion is
// checked by advancing time and calling Update, which moves entry 0 of the tracks and shifts older
// places towards entry 9. Drawing is checked on the quads and device states that the recording
// back end stores. Sounds started at once show in g_soundThrottle, delayed ones as effects of
// their own.
template <typename T>
std::vector<T*> Listed() {
    std::vector<T*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
    return out;
}

// Names the sounds that wait in the effect list, in list order. A sound that starts at once is
// looked up in g_soundThrottle instead.
std::vector<std::string> DelayedSounds() {
    std::vector<std::string> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.push_back(sound->name);
    return out;
}

class CutInTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        CPathTable::Init(L"");
        // The pictures present for these tests, one white pixel each. Some tests need a name to be
        // missing, such as cut005 or cutin07b, so adding one of those here would break them.
        for (const char* name : {"cut010", "cut020", "cutin07a", "cutin03a", "cutin03b"})
            AddFile(std::string("bmp\\effect\\") + name + ".png", Png({0xFFFFFFFFu}, 1, 1));
        // The throttle outlives a single test. Without clearing it, contains() could find a name
        // left by an earlier cut-in.
        g_soundThrottle.clear();
    }
    // The x and y values differ here and in kScales, so a mix-up of the two axes shows in the
    // expected results.
    static constexpr float kAt[3] = {3, 4, 0};
    static constexpr float kScales[2] = {0.5f, 2};

    // A texture's key may begin with more than the file's own path, so the end alone is compared.
    // An empty slot gives false, which lets callers pass a slot without testing it first.
    static bool EndsWith(const D3DTexture* texture, const std::string& tail) {
        return texture != nullptr && texture->key.ends_with(tail);
    }
};

TEST(CutInNames, PictureNamesByNumberAndLetter) {
    struct Case {
        std::int32_t picture, variant;
        const char* name;
    };
    // Variant -1 gives "cut" and at least three digits. Variants from 0 give "cutin", at least two
    // digits and a letter, with 0 as a and 3 as d. Longer numbers are written in full, so 1234 and
    // 2000 lose nothing.
    const Case cases[] = {
        {5, -1, "effect\\cut005"},     {1234, -1, "effect\\cut1234"},   {7, 0, "effect\\cutin07a"},
        {150, 2, "effect\\cutin150c"}, {2000, 1, "effect\\cutin2000b"}, {99, 0, "effect\\cutin99a"},
        {999, -1, "effect\\cut999"},   {100, 3, "effect\\cutin100d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCutIn::PictureName(c.picture, c.variant), c.name)
            << c.picture << ", " << c.variant;
    EXPECT_EQ(CCutIn::PictureNameWithLetter(3, 1), "effect\\cutin03b");
}

TEST_F(CutInTest, LoadsBothPicturesWithTwoReferencesEachAndReleasesThem) {
    // The variant 1 applies to both pictures: 7 asks for cutin07b, which is missing, and 3 finds
    // cutin03b. A missing first picture doesn't keep the second from loading.
    auto* cut = new CCutIn(7, 1, 3, 1, kAt, kScales, 0, 0);
    EXPECT_EQ(cut->picture1, nullptr) << "effect\\cutin07b is missing";
    ASSERT_TRUE(EndsWith(cut->picture2.Get(), "bmp\\effect\\cutin03b.png"));
    EXPECT_EQ(cut->resources.textures.size(), 1u);
    EXPECT_EQ(cut->picture2->references, 2) << "the slot and the resources";
    for (float f : cut->pictureFactors) EXPECT_FLOAT_EQ(f, 1);
    // Copied before the delete, because the texture that holds the key goes away with the cut-in.
    const std::string key = cut->picture2->key;
    delete cut;
    EXPECT_EQ(FindTextureByName(key.c_str(), 0, gpu::kFmtUnknown), nullptr)
        << "destroyed with its last reference";
}

TEST_F(CutInTest, AMissingPictureLeavesItsSlotEmptyAndTheSoundsStillPlay) {
    // Picture 5 has no file and a second picture of 0 means none, so both slots stay empty for
    // different reasons.
    auto* cut = new CCutIn(5, -1, 0, 1, kAt, kScales, 0, 0);
    EXPECT_EQ(cut->picture1, nullptr);
    EXPECT_EQ(cut->picture2, nullptr);
    EXPECT_TRUE(cut->resources.textures.empty());
    EXPECT_TRUE(g_soundThrottle.contains("ef720"));
    delete cut;
}

TEST_F(CutInTest, TheSoundSwitchPicksTheVoicedSounds) {
    new CCutIn(20, -1, 0, 1, kAt, kScales, 0, 1);
    EXPECT_TRUE(g_soundThrottle.contains("ef70z2"));
    EXPECT_FALSE(g_soundThrottle.contains("ef720"));
    EXPECT_EQ(DelayedSounds(), (std::vector<std::string>{"ef906", "ef907"}));
    // A negative time is a wait: both sounds start 0.9 s after the cut-in.
    for (CSoundEffect* sound : Listed<CSoundEffect>()) EXPECT_DOUBLE_EQ(sound->time, -0.9);
}

TEST_F(CutInTest, OtherPicturesKeepEveryAfterImageAtTheirPlace) {
    auto* cut = new CCutIn(20, -1, 0, 1.5f, kAt, kScales, 1, 0);
    ASSERT_TRUE(EndsWith(cut->picture1.Get(), "bmp\\effect\\cut020.png"));
    EXPECT_EQ(cut->layer, 8);
    EXPECT_FLOAT_EQ(cut->scaleArgument, 1.5f);
    EXPECT_EQ(cut->mirror, 1);
    EXPECT_TRUE(cut->keyDurations.empty());
    EXPECT_TRUE(cut->positionKeys1.empty());
    EXPECT_EQ(cut->bands[0], nullptr);
    EXPECT_EQ(cut->bands[1], nullptr);
    EXPECT_EQ(effect_testing::AllParticles(), 0u) << "no flash";
    EXPECT_FLOAT_EQ(cut->startOffset, 0);
    for (float offset : cut->pictureOffsets) EXPECT_FLOAT_EQ(offset, 0);
    // All ten entries are filled at construction, so the trail has a valid place for every
    // after-image before the first update.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cut->track1[i], (Vec3{3, 4, 0}));
        EXPECT_EQ(cut->track2[i], (Vec3{3, 4, 0}));
        EXPECT_EQ(cut->scales1[i], (std::array<float, 2>{0.5f, 2}));
        EXPECT_EQ(cut->scales2[i], (std::array<float, 2>{0.5f, 2}));
    }
}

TEST_F(CutInTest, PictureTenSweepsInFromOneEdgeAndOutOverTheOther) {
    gpu::Viewport viewport;
    d3d_app->device->GetViewport(&viewport);
    // The sweep is measured in screen diagonals, so the expected keys are worked out from the
    // device's own viewport and not from fixed sizes.
    const float w = float(viewport.width), h = float(viewport.height);
    ASSERT_GT(w, 0);
    const float diagonal = std::sqrt(w * w + h * h);
    auto* cut = new CCutIn(10, -1, 0, 1, kAt, kScales, 0, 0);
    ASSERT_TRUE(EndsWith(cut->picture1.Get(), "bmp\\effect\\cut010.png"));
    EXPECT_FLOAT_EQ(cut->pictureOffsets[0], -20);
    EXPECT_FLOAT_EQ(cut->pictureOffsets[1], 110);
    EXPECT_FLOAT_EQ(cut->startOffset, -1.5f);

    ASSERT_EQ(cut->keyDurations.size(), 4u);
    double total = 0;
    // Movement takes 4/15 + 0.6 + 4/15 = 1.1333 s and the hold 10/15 = 0.6667 s, which makes 1.8.
    for (double d : cut->keyDurations) total += d;
    EXPECT_NEAR(total, 1.8, 1e-4) << "1.13 s of movement, 0.67 s of after-images";
    EXPECT_NEAR(cut->keyDurations[1], 0.6, 1e-9);
    // One curve for each duration. The last stage holds its place, so it has no curve and the
    // entry is null; code that uses these curves must allow for that.
    EXPECT_EQ(cut->keyCurves,
              (std::vector<EaseFunction>{EaseSqrt, EaseLinear, EaseSquare, nullptr}));

    // These bring the directions (1, 4) and (-5, 1) to length 1, since 1 + 16 = 17 and 25 + 1 =
    // 26.
    const float in = 1 / std::sqrt(17.0f), out = 1 / std::sqrt(26.0f);
    // The first and last keys lie two diagonals from the centre, well off the screen. The middle
    // two lie 40 pixels either side of it, because (40, 160) / sqrt(17) has length 40.
    const std::vector<Vec3> keys1 = {{-2 * diagonal * in, -8 * diagonal * in, 0},
                                     {-40 * in, -160 * in, 0},
                                     {40 * in, 160 * in, 0},
                                     {-10 * diagonal * out, 2 * diagonal * out, 0}};
    ASSERT_EQ(cut->positionKeys1.size(), 4u);
    ASSERT_EQ(cut->positionKeys2.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(cut->positionKeys1[k][i], keys1[k][i], 1e-2f) << k;
            // The second picture takes the same keys backwards, so the two cross at the centre
            // from opposite ends.
            EXPECT_NEAR(cut->positionKeys2[k][i], keys1[3 - k][i], 1e-2f) << k;
        }
    EXPECT_EQ(cut->offsetKeys, std::vector<Vec3>(4, Vec3{0, 0, 0})) << "zero offset direction";
    EXPECT_EQ(cut->alphaRow1, (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(cut->alphaRow2, (std::vector<float>{0, 1, 1, 0}));
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cut->track1[i], cut->positionKeys1[0]) << "the sweep's start, not the position";
        EXPECT_EQ(cut->track2[i], cut->positionKeys2[0]);
        // Picture 10 also ignores the scales it was given, (0.5, 2), and uses 1 for both.
        EXPECT_EQ(cut->scales1[i], (std::array<float, 2>{1, 1}));
    }

    // The way out points along (-5, 1), about 168.7 degrees. A quarter turn more gives about 258.7
    // degrees, the angle of the bands.
    const float beta = std::atan2(out, -5 * out) + 3.14159265f / 2;
    // The viewport's origin is added, so the centre also holds for a viewport that does not start
    // at (0, 0).
    const float centre[2] = {float(viewport.x) + w / 2, float(viewport.y) + h / 2};
    struct BandCase {
        std::uint32_t colour;
        float uMax;
        double time;
        float scroll;
    };
    // The second band has half the alpha of the first (0x64 = 100 against 0xc8 = 200), repeats its
    // texture 1.5 times, and starts 0.1 s into its life.
    const BandCase bandCases[] = {{0xc8ffffff, 2, 0, 1}, {0x64ffffff, 1.5f, 0.1, 1.5f}};
    for (std::size_t b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const C2DPlane* band = cut->bands[b].get();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->projected, 0);
        EXPECT_EQ(band->slot, -1) << "owned and drawn by the cut-in, in no layer";
        EXPECT_EQ(band->param.colour, bandCases[b].colour);
        EXPECT_FLOAT_EQ(band->param.uvRect[2], bandCases[b].uMax);
        EXPECT_DOUBLE_EQ(band->time, bandCases[b].time);
        EXPECT_FLOAT_EQ(band->uvRectChannel.argA[1], bandCases[b].scroll);
        EXPECT_EQ(band->uvRectChannel.curve, EaseSquare);
        EXPECT_NEAR(band->param.angle, beta, 1e-5f);
        EXPECT_EQ(band->param.position, (Vec3{centre[0], centre[1], 5}));
        EXPECT_FLOAT_EQ(band->param.halfSize[0], 0.6f * diagonal);
        // The bands last for the movement, 1.1333 s, and not for the hold that follows.
        EXPECT_NEAR(band->life, 1.13333, 1e-4);
    }
    // Unlike the bands, the flash is registered in layer 5, so it is found there and not through
    // the cut-in.
    const std::vector<CBillboard*> flash = effect_testing::Particles(5);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_NE(dynamic_cast<C2DPlane*>(flash[0]), nullptr);
    EXPECT_EQ(flash[0]->param.colour, 0x80ffffffu) << "alpha 0x80 in the white tint";
    EXPECT_NEAR(flash[0]->param.angle, beta + 3.14159265f / 2, 1e-5f);
    EXPECT_EQ(flash[0]->param.position, (Vec3{centre[0], centre[1], 0}));
}

// A scale of 2 shows which rows use the request's scale: those expected to give (1, 1) ignore it.
EffectRequest Request(std::int32_t id) {
    EffectRequest request;
    request.id = id;
    request.position = {9, 9, 9};
    request.scale = 2;
    return request;
}

TEST_F(CutInTest, RowsBuildTheirCutIns) {
    struct Case {
        std::int32_t id;
        std::uint32_t value;
        float height, yaw;
        const char* picture1;
        const char* picture2;
        std::uint8_t mirror;
        std::uint32_t updateMask;
        std::array<float, 2> scales;
    };
    // The value is a plain 32-bit word that the rows read in different ways. Row 559 takes the
    // integer 20, while 670, 406 and 603 take the bits of a float. Fractions are dropped and not
    // rounded: 7.9 gives picture 7 and a height of 3.5 gives picture 3. A height of 0 means no
    // second picture.
    const Case cases[] = {
        {557, 0, 0, 0, "cut010.png", nullptr, 0, 1, {1, 1}},
        {558, 0, 0, 0, "cut020.png", nullptr, 0, 1, {1, 1}},
        {559, 20, 0, 0, "cut020.png", nullptr, 0, 1, {1, 1}},  // the value's int32
        {670,
         std::bit_cast<std::uint32_t>(7.9f),
         3.5f,
         -1.2f,
         "cutin07a.png",
         "cutin03a.png",
         1,
         2,
         {2, 2}},
        {670, std::bit_cast<std::uint32_t>(7.0f), 0, -0.5f, "cutin07a.png", nullptr, 0, 2, {2, 2}},
        // The spawned cut-ins: the value as a float, the height the second
        // picture, the yaw's sign the mirror.
        {406,
         std::bit_cast<std::uint32_t>(7.9f),
         3.5f,
         -1.2f,
         "cutin07a.png",
         "cutin03a.png",
         1,
         2,
         {2, 2}},
        {603, std::bit_cast<std::uint32_t>(7.0f), 0, 0.5f, "cutin07a.png", nullptr, 0, 2, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Empties the list, so that the single cut-in found below comes from this row.
        reset_effect_list_for_testing();
        EffectRequest request = Request(c.id);
        request.value = c.value;
        request.height = c.height;
        request.angles[0] = c.yaw;
        // These rows return null although they do create an effect, so the result can't be used to
        // reach the cut-in.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        EXPECT_EQ(g_effectHold, 0);
        const std::vector<CCutIn*> made = Listed<CCutIn>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(EndsWith(made[0]->picture1.Get(), c.picture1));
        if (c.picture2 != nullptr)
            EXPECT_TRUE(EndsWith(made[0]->picture2.Get(), c.picture2));
        else
            EXPECT_EQ(made[0]->picture2, nullptr);
        EXPECT_EQ(made[0]->mirror, c.mirror);
        EXPECT_EQ(made[0]->updateMask, c.updateMask);
        // Entry 9 is the far end of the history, so this also shows that the scale was filled in
        // all the way.
        EXPECT_EQ(made[0]->scales1[9], c.scales);
    }
}

// The motion and drawing: a 2 x 4 picture (aspect 0.5), at screen scale
// 1/32 so that a size of 1 is 16 pixels each side of its point in height
// and 8 in width; the 64 x 32 back buffer's centre is (32, 16).
class CutInDrawTest : public CutInTest {
protected:
    void SetUp() override {
        CutInTest::SetUp();
        AddFile("bmp\\effect\\cut030.png", Png(std::vector<std::uint32_t>(8, 0xFFFFFFFFu), 2, 4));
    }
    // A cut-in of picture 30 at (3, 4) with size (1, 1), scale 1/32.
    static CCutIn* Still(float opacity = 1, std::uint8_t mirror = 0) {
        const float at[3] = {3, 4, 0}, size[2] = {1, 1};
        auto* cut = new CCutIn(30, -1, 0, opacity, at, size, mirror, 0);
        cut->screenScale = 1.0f / 32;
        return cut;
    }
    // Advances the effect's time by dt, as the effect list does, then
    // updates it.
    static bool Step(CCutIn& cut, double dt) {
        cut.time += dt;
        return cut.Update(dt);
    }
    // Takes a moment on the cut-in's own clock and not a step. The step is the difference from its
    // current time, so calls should go forwards.
    static bool StepTo(CCutIn& cut, double time) { return Step(cut, time - cut.time); }

    // Corner 0 gives the left and top edges and corner 3 the right and bottom. The two u values
    // come from the top corners, and a swap of them marks a mirrored picture.
    struct Quad {
        float left, top, right, bottom, z;
        std::uint32_t colour;
        float leftU, rightU;
        gpu::DeviceState state;
    };
    // The recorded draws of screen quads, in order.
    std::vector<Quad> Quads() const {
        std::vector<Quad> out;
        for (const auto& draw : backend_->draws()) {
            // The recorder keeps raw bytes without a type, so a draw is taken as a quad by its
            // size. Draws with another byte count are passed over.
            if (draw.vertices.size() != 4 * sizeof(D3DTexture::QuadVertex)) continue;
            D3DTexture::QuadVertex v[4];
            std::memcpy(v, draw.vertices.data(), sizeof v);
            out.push_back(
                {v[0].x, v[0].y, v[3].x, v[3].y, v[0].z, v[0].colour, v[0].u, v[1].u, draw.state});
        }
        return out;
    }
    static void Draw(CCutIn& cut) {
        d3d_app->device->BeginScene();
        // Draw must report success even where nothing is visible, as with opacity 0.
        EXPECT_TRUE(cut.Draw());
        d3d_app->device->EndScene();
    }
};

TEST_F(CutInDrawTest, OpacityZeroDrawsNothingButKeepsUpdating) {
    CCutIn* cut = Still(/*opacity=*/0);
    ASSERT_NE(cut->picture1, nullptr);
    // Marks the newest entry, so that its arrival in entry 1 proves the shift.
    cut->track1[0] = {9, 9, 0};
    // Thirty frames of 0.1 s make 3 s, and Update must return true throughout: without a track the
    // cut-in does not end after the 1.8 s of picture 10. A frame is longer than the 1/15 s between
    // shifts, so the history moves in each of them.
    for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(Step(*cut, 0.1));
    EXPECT_EQ(cut->track1[1], (Vec3{9, 9, 0})) << "the history still shifts";
    Draw(*cut);
    EXPECT_TRUE(backend_->draws().empty());
}

// Without a track every after-image lies on the point: ten quads on one
// rectangle, oldest first, each older one at 0.4 of its share of alpha,
// its colour running from the tint to white.
TEST_F(CutInDrawTest, WithoutATrackTheTenAfterImagesStackOnOneSpot) {
    CCutIn* cut = Still();
    cut->tint = {0, 0.5f, 1, 1};
    Draw(*cut);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 10u);
    for (const Quad& q : quads) {
        // x 3 - 8 .. 3 + 8 and y 4 - 16 .. 4 + 16, moved to the centre; the
        // half-pixel rule takes 0.5 off.
        EXPECT_EQ(q.left, 26.5f);
        EXPECT_EQ(q.top, 3.5f);
        EXPECT_EQ(q.right, 42.5f);
        EXPECT_EQ(q.bottom, 35.5f);
        EXPECT_EQ(q.leftU, 0);
        EXPECT_EQ(q.state.stage[0][gpu::kTssColorOp], std::uint32_t(gpu::kTopModulate));
        EXPECT_EQ(q.state.render[gpu::kRsDestBlend], std::uint32_t(gpu::kBlendInvSrcAlpha));
        EXPECT_EQ(q.state.render[gpu::kRsZEnable], 0u);
        EXPECT_EQ(q.state.render[gpu::kRsZWriteEnable], 0u);
    }
    struct Expected {
        std::size_t draw;  // 0 the oldest (k = 9), 9 the current (k = 0)
        std::uint32_t colour;
    };
    // Draw n shows history entry 9 - n, with f = (n + 1) / 10. For draw 0 the green is 0.5 + 0.1 x
    // 0.5 = 0.55, or 140 = 0x8C, and the alpha is 10.2 cut to 10 = 0x0A. The current image does
    // not follow the 0.4 rule and keeps full alpha.
    const Expected expected[] = {
        {0, 0x0A1A8CFF},  // f 0.1: alpha trunc(0.1 x 0.4 x 255), red 0.1, green 0.55
        {5, 0x3D99CCFF},  // f 0.6: alpha trunc(0.6 x 0.4 x 255), red 0.6, green 0.8
        {9, 0xFFFFFFFF},  // the current image: full alpha, white
    };
    for (const Expected& e : expected) EXPECT_EQ(quads[e.draw].colour, e.colour) << e.draw;
}

TEST_F(CutInDrawTest, AMirroredCutInDrawsItsPictureFlippedOnTheSameRectangle) {
    CCutIn* plain = Still();
    CCutIn* mirrored = Still(1, /*mirror=*/1);
    Draw(*plain);
    Draw(*mirrored);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 20u);
    // The newest image of the plain cut-in is the last of its ten quads. The mirrored one follows
    // with quads 10 to 19, so its newest is 19.
    const Quad& a = quads[9];
    const Quad& b = quads[19];
    EXPECT_EQ((std::array{a.left, a.top, a.right, a.bottom}),
              (std::array{b.left, b.top, b.right, b.bottom}));
    EXPECT_EQ(a.leftU, 0);
    EXPECT_EQ(a.rightU, 1);
    // Mirroring exchanges the texture coordinates and leaves the corners where they are. Swapping
    // the corners instead would turn the quad's winding round.
    EXPECT_EQ(b.leftU, 1) << "the picture's right edge on the left";
    EXPECT_EQ(b.rightU, 0);
}

// From a flash of 0.5 on the images fade (alpha factor 2 - 2 x flash)
// while a white overlay of the same alpha burns over each: MODULATE4X on
// stage 0, added onto the screen.
TEST_F(CutInDrawTest, TheFlashFadesTheImagesUnderAWhiteOverlay) {
    struct Case {
        float flash;
        std::uint32_t imageColour, overlayColour;  // of the current image
    };
    // For 0.75 the factor is 2 - 1.5 = 0.5, so alpha is 127 = 0x7F, and the overlay's white is
    // 0.75 x 255 = 191 = 0xBF. For 0.25 the white is 63 = 0x3F. At 1 the factor is 0, so both are
    // drawn but neither can be seen.
    const Case cases[] = {
        {0.75f, 0x7FFFFFFF, 0x7FBFBFBF},  // alpha 255 x 0.5, white 191
        {0.25f, 0xFFFFFFFF, 0xFF3F3F3F},  // below 0.5 no fading
        {1.0f, 0x00FFFFFF, 0x00FFFFFF},   // vanished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash);
        // The recorder keeps its draws between cases. Without this the count of 20 and the indexes
        // below would be wrong from the second case on.
        backend_->ClearRecords();
        CCutIn* cut = Still();
        cut->flash = c.flash;
        Draw(*cut);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 20u) << "image and overlay for each of the ten";
        // An overlay follows directly after its image, and the newest pair comes last.
        const Quad& image = quads[18];
        const Quad& overlay = quads[19];
        EXPECT_EQ(image.colour, c.imageColour);
        EXPECT_EQ(overlay.colour, c.overlayColour);
        EXPECT_EQ((std::array{image.left, image.top}), (std::array{overlay.left, overlay.top}));
        EXPECT_EQ(image.state.stage[0][gpu::kTssColorOp], std::uint32_t(gpu::kTopModulate));
        EXPECT_EQ(overlay.state.stage[0][gpu::kTssColorOp], std::uint32_t(gpu::kTopModulate4x));
        EXPECT_EQ(overlay.state.render[gpu::kRsDestBlend], std::uint32_t(gpu::kBlendOne));
        EXPECT_EQ(overlay.state.render[gpu::kRsSrcBlend], std::uint32_t(gpu::kBlendSrcAlpha));
        delete cut;
    }
}

TEST_F(CutInDrawTest, ALongFrameShiftsTheHistorySeveralTimes) {
    CCutIn* cut = Still();
    // Copied before entry 0 is overwritten, to recognise the old place further down the trail.
    const Vec3 start = cut->track1[0];
    cut->track1[0] = {-7, 2, 0};
    cut->scales2[0] = {3, 3};
    // 0.25 x 15 = 3.75, so three shifts are due. Entry 0 is copied into 1, 2 and 3, and the old
    // place that filled the trail begins at 4.
    ASSERT_TRUE(Step(*cut, 0.25)) << "three intervals of 1/15 s";
    for (std::size_t k : {1u, 2u, 3u}) {
        EXPECT_EQ(cut->track1[k], (Vec3{-7, 2, 0})) << k;
        EXPECT_EQ(cut->scales2[k], (std::array<float, 2>{3, 3})) << k;
    }
    EXPECT_EQ(cut->track1[4], start);
    // 0.26 x 15 = 3.9 is still three whole intervals since the start. The count follows the total
    // time and not the length of one frame.
    ASSERT_TRUE(Step(*cut, 0.01)) << "no interval crossed (0.26 s)";
    EXPECT_EQ(cut->track1[4], start);
    // This is about 15 thousand million intervals, more than a 32-bit counter holds, while ten
    // shifts are enough to fill the history. The work has to stay bounded however long the frame
    // is.
    ASSERT_TRUE(Step(*cut, 1e9)) << "a huge frame fills the trail";
    EXPECT_EQ(cut->track1[9], (Vec3{-7, 2, 0}));
}

// Picture 10's track: in along (1, 4) over 4/15 s, an 80-pixel drift
// through the centre over 0.6 s, out along (-5, 1) over 4/15 s on a square
// curve while the flash rises linearly, then the after-images' hold of
// 10/15 s with the flash full; the cut-in ends after 1.8 s.
TEST_F(CutInDrawTest, PictureTenFollowsItsSweepAndEndsAfterOnePointEightSeconds) {
    gpu::Viewport viewport;
    d3d_app->device->GetViewport(&viewport);
    const float diagonal = std::hypot(float(viewport.width), float(viewport.height));
    const float in = 1 / std::sqrt(17.0f), out = 1 / std::sqrt(26.0f);
    const Vec3 drift = {40 * in, 160 * in, 0};
    const Vec3 exit = {-10 * diagonal * out, 2 * diagonal * out, 0};
    const float at[3] = {0, 0, 0}, size[2] = {1, 1};
    auto* cut = new CCutIn(10, -1, 0, 1, at, size, 0, 0);
    const auto near = [](const Vec3& a, const Vec3& b) {
        for (std::size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 1e-2f) return false;
        return true;
    };

    // This is 0.3 s into the 0.6 s drift. Its ends lie opposite each other round the centre, so
    // the half-way point is (0, 0), and the second picture passes it at the same moment from the
    // other side.
    ASSERT_TRUE(StepTo(*cut, 4.0 / 15 + 0.3));
    EXPECT_TRUE(near(cut->track1[0], Vec3{0, 0, 0})) << "half way through the drift";
    EXPECT_TRUE(near(cut->track2[0], Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(cut->flash, 0);

    ASSERT_TRUE(StepTo(*cut, 4.0 / 15 + 0.6 + 2.0 / 15));
    // Half of the way-out time has gone, and 0.5 squared is 0.25, so a quarter of the distance is
    // covered. The flash takes the same 0.5 without the square.
    const Vec3 quarter = {drift[0] + (exit[0] - drift[0]) / 4, drift[1] + (exit[1] - drift[1]) / 4,
                          0};
    EXPECT_TRUE(near(cut->track1[0], quarter)) << "square curve at half the way out";
    EXPECT_NEAR(cut->flash, 0.5f, 1e-4f) << "the flash rises linearly";

    // Movement ended at 1.1333 s, and this lies inside the hold, which lasts until 1.8 s.
    ASSERT_TRUE(StepTo(*cut, 1.5));
    EXPECT_TRUE(near(cut->track1[0], exit)) << "holding the last key";
    EXPECT_FLOAT_EQ(cut->flash, 1);
    ASSERT_TRUE(StepTo(*cut, 1.79));
    EXPECT_FALSE(StepTo(*cut, 1.81));
}

// The bands live 1.13 s; the second started 0.1 s ahead and goes first.
TEST_F(CutInDrawTest, TheBandsRunOutAndAreDeleted) {
    const float at[3] = {0, 0, 0}, size[2] = {1, 1};
    auto* cut = new CCutIn(10, -1, 0, 1, at, size, 0, 0);
    // The first band is at 1.05 s of its 1.1333 s life, while the second, 0.1 s ahead, is at 1.15
    // s and over. At 1.2 s the first has gone too, although the cut-in itself still runs. Code
    // that uses a band must therefore test it for null.
    ASSERT_TRUE(StepTo(*cut, 1.05));
    EXPECT_NE(cut->bands[0], nullptr);
    EXPECT_EQ(cut->bands[1], nullptr);
    ASSERT_TRUE(StepTo(*cut, 1.2));
    EXPECT_EQ(cut->bands[0], nullptr);
}

// The draw sets its states and the quad depth for itself and gives back
// every one; the bands are drawn first, added onto the screen with the
// texture wrapped, at the quad depth: the z the camera gives the look-at
// point's x and y at the band depth 5.
TEST_F(CutInDrawTest, EveryStateAndTheQuadDepthComeBack) {
    const float at[3] = {0, 0, 0}, size[2] = {1, 1};
    auto* cut = new CCutIn(10, -1, 0, 1, at, size, 0, 0);
    ASSERT_TRUE(StepTo(*cut, 0.5));
    // Above 0, so that overlays are drawn as well and their states must also be put back.
    cut->flash = 0.75f;
    d3d_app->at = {1, 2, 3};
    // Scaling z by 0.1 turns the band depth 5 into 0.5. Using the look-at point's own z of 3 would
    // give 0.3, so the checks on z below tell the two apart.
    d3d_app->camera = gpu::MatrixScaling(1, 1, 0.1f);
    gpu::Device& device = *d3d_app->device;
    // These differ from what the drawing code sets for itself. A state that was not put back would
    // therefore show up in the comparison after the draw.
    const std::pair<std::uint32_t, std::uint32_t> renders[] = {{gpu::kRsSrcBlend, gpu::kBlendOne},
                                                               {gpu::kRsDestBlend, gpu::kBlendZero},
                                                               {gpu::kRsZEnable, 1},
                                                               {gpu::kRsZWriteEnable, 1}};
    for (auto [state, value] : renders) device.SetRenderState(state, value);
    device.SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopSelectArg1);
    device.SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    device.SetSamplerState(0, gpu::kSampAddressV, gpu::kTAddressMirror);
    D3D_QuadDepth = 0.125f;

    Draw(*cut);

    std::uint32_t value = 0;
    for (auto [state, expected] : renders) {
        device.GetRenderState(state, &value);
        EXPECT_EQ(value, expected) << "render state " << state;
    }
    device.GetTextureStageState(0, gpu::kTssColorOp, &value);
    EXPECT_EQ(value, std::uint32_t(gpu::kTopSelectArg1));
    device.GetSamplerState(0, gpu::kSampAddressU, &value);
    EXPECT_EQ(value, std::uint32_t(gpu::kTAddressClamp));
    device.GetSamplerState(0, gpu::kSampAddressV, &value);
    EXPECT_EQ(value, std::uint32_t(gpu::kTAddressMirror));
    EXPECT_EQ(D3D_QuadDepth, 0.125f);

    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u + 20u) << "two bands, ten images and their overlays";
    for (std::size_t band = 0; band < 2; ++band) {
        SCOPED_TRACE(band);
        const gpu::DeviceState& state = draws[band].state;
        EXPECT_EQ(draws[band].call.fvf, CBillboard::kFvf);
        EXPECT_EQ(state.render[gpu::kRsSrcBlend], std::uint32_t(gpu::kBlendSrcAlpha));
        EXPECT_EQ(state.render[gpu::kRsDestBlend], std::uint32_t(gpu::kBlendOne));
        EXPECT_EQ(state.sampler[0][gpu::kSampAddressU], std::uint32_t(gpu::kTAddressWrap));
        EXPECT_EQ(state.sampler[0][gpu::kSampAddressV], std::uint32_t(gpu::kTAddressWrap));
        // A vertex starts with x and y as two 4-byte floats, so its z begins at byte 8.
        float z = 0;
        std::memcpy(&z, draws[band].vertices.data() + 8, sizeof z);
        EXPECT_FLOAT_EQ(z, 0.5f);
    }
    for (const Quad& q : Quads()) EXPECT_FLOAT_EQ(q.z, 0.5f);
    // Draw 2 is the first picture after the two bands. The bands' wrapping is therefore undone
    // before the pictures and not just at the end of the whole draw.
    EXPECT_EQ(draws[2].state.sampler[0][gpu::kSampAddressU], std::uint32_t(gpu::kTAddressClamp))
        << "the pictures keep the addressing they found";
}

TEST_F(CutInTest, SpawnCutInMakesAGroupTwoCutInAndClearsTheHold) {
    // Set beforehand, so that the check after the call shows a change to 0 and not a value that
    // was 0 all along.
    g_effectHold = 1;
    SpawnCutIn(7, 3, 2, -1, /*voices=*/true);
    EXPECT_EQ(g_effectHold, 0) << "cleared, not restored";
    const std::vector<CCutIn*> made = Listed<CCutIn>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->updateMask, 2u);
    EXPECT_EQ(made[0]->layer, 8);
    EXPECT_TRUE(EndsWith(made[0]->picture1.Get(), "cutin07a.png"));
    EXPECT_TRUE(EndsWith(made[0]->picture2.Get(), "cutin03a.png"));
    EXPECT_EQ(made[0]->mirror, 1);
    EXPECT_FLOAT_EQ(made[0]->scaleArgument, 1);
    // The third argument, 2, becomes the size in both directions, while the scale argument stays
    // at 1.
    EXPECT_EQ(made[0]->scales1[0], (std::array<float, 2>{2, 2}));
    EXPECT_EQ(made[0]->track1[0], (Vec3{0, 0, 0}));
    EXPECT_TRUE(g_soundThrottle.contains("ef70z2")) << "the voiced start";

    // Emptied, so that the sound found below was started by the second call.
    g_soundThrottle.clear();
    SpawnCutIn(7, 0, 1, 0, /*voices=*/false);
    // The first cut-in is still in the list and is mirrored, so the newest one is taken from the
    // end.
    EXPECT_EQ(Listed<CCutIn>().back()->mirror, 0) << "facing 0 is not mirrored";
    EXPECT_TRUE(g_soundThrottle.contains("ef720"));
}

}  // namespace
