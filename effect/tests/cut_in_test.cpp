// The cut-in's construction: the picture names by number and letter, the
// loaded pictures and their release, the sweep preset that only picture 10
// gets (keys, bands, flash), the after-images of the others, the start
// sounds, and the dispatcher's cut-in rows.
#include "effect/cut_in.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "effect/effect_dispatcher.h"
#include "effect/sound_effect.h"
#include "effect/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/d3d_application.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCutIn;
using Vec3 = std::array<float, 3>;

// Walks the running list and keeps the effects that are a `T` or derive from it, in the list's
// order. The pointers are borrowed from the list, so they are good only until the effects are
// deleted or the list is reset.
template <typename T>
std::vector<T*> Listed() {
    std::vector<T*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
    return out;
}

// Gives names in list order, so a test that compares the whole vector also checks the order in
// which the sounds were added and that no further one was listed.
std::vector<std::string> DelayedSounds() {
    std::vector<std::string> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.push_back(sound->name);
    return out;
}

// Fixture for the cut-in tests. It supplies five 1 x 1 pictures and nothing else, and the tests
// lean on the gaps: picture 5 and the letter b of picture 7 have no file, while pictures 10 and 20
// and both letters of picture 3 do.
class CutInTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        CPathTable::Init(L"");
        for (const char* name : {"cut010", "cut020", "cutin07a", "cutin03a", "cutin03b"})
            AddFile(std::string("bmp\\effect\\") + name + ".png", Png({0xFFFFFFFFu}, 1, 1));
        // The throttle is process-wide. A name left by an earlier test would satisfy a `contains`
        // check here, or break one that expects the name to be absent.
        g_soundThrottle.clear();
    }
    static constexpr float kAt[3] = {3, 4, 0};
    // Unequal factors, so that swapped axes would show.
    static constexpr float kScales[2] = {0.5f, 2};

    // Compares only the tail of the key, so that whatever path stands before it does not matter.
    // An empty slot gives false instead of a null access.
    static bool EndsWith(const D3DTexture* texture, const std::string& tail) {
        return texture != nullptr && texture->key.ends_with(tail);
    }
};

// Variant -1 gives the "cut" name padded to three digits. From 0 up the variant becomes a letter
// (0 is a, 3 is d) after a "cutin" name padded to two digits. Padding never cuts a longer number:
// 5 becomes 005, 7 becomes 07a, and 1234 stays whole.
TEST(CutInNames, PictureNamesByNumberAndLetter) {
    struct Case {
        std::int32_t picture, variant;
        const char* name;
    };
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

// The variant serves both pictures: 7 and 3 with variant 1 ask for cutin07b and cutin03b. The
// first has no file, and that must not keep the second from loading.
TEST_F(CutInTest, LoadsBothPicturesWithTwoReferencesEachAndReleasesThem) {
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
    auto* cut = new CCutIn(5, -1, 0, 1, kAt, kScales, 0, 0);
    EXPECT_EQ(cut->picture1, nullptr);
    EXPECT_EQ(cut->picture2, nullptr);
    EXPECT_TRUE(cut->resources.textures.empty());
    EXPECT_TRUE(g_soundThrottle.contains("ef720"));
    delete cut;
}

// The last constructor argument is the switch. With 1, ef70z2 takes the place of ef720, and two
// sound effects join the list with their clocks at -0.9 s.
TEST_F(CutInTest, TheSoundSwitchPicksTheVoicedSounds) {
    new CCutIn(20, -1, 0, 1, kAt, kScales, 0, 1);
    EXPECT_TRUE(g_soundThrottle.contains("ef70z2"));
    EXPECT_FALSE(g_soundThrottle.contains("ef720"));
    EXPECT_EQ(DelayedSounds(), (std::vector<std::string>{"ef906", "ef907"}));
    for (CSoundEffect* sound : Listed<CSoundEffect>()) EXPECT_DOUBLE_EQ(sound->time, -0.9);
}

// Picture 20 stands for the pictures without a sweep: no keys, no bands and no flash, and the ten
// entries of both tracks start at the caller's position. The scale argument is stored apart from
// the scales, so 1.5 leaves {0.5, 2} as it is.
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
    // The expected values are worked out from the device's own viewport, since the sweep's outer
    // keys and the bands grow with its diagonal.
    const float w = float(viewport.width), h = float(viewport.height);
    ASSERT_GT(w, 0);
    const float diagonal = std::sqrt(w * w + h * h);
    auto* cut = new CCutIn(10, -1, 0, 1, kAt, kScales, 0, 0);
    ASSERT_TRUE(EndsWith(cut->picture1.Get(), "bmp\\effect\\cut010.png"));
    EXPECT_FLOAT_EQ(cut->pictureOffsets[0], -20);
    EXPECT_FLOAT_EQ(cut->pictureOffsets[1], 110);
    EXPECT_FLOAT_EQ(cut->startOffset, -1.5f);

    // Four keys leave three moves. The fourth duration covers the after-images and so has no
    // curve. The square root makes the entry slow down, the middle runs evenly, and the square
    // makes the exit speed up.
    ASSERT_EQ(cut->keyDurations.size(), 4u);
    double total = 0;
    for (double d : cut->keyDurations) total += d;
    EXPECT_NEAR(total, 1.8, 1e-4) << "1.13 s of movement, 0.67 s of after-images";
    EXPECT_NEAR(cut->keyDurations[1], 0.6, 1e-9);
    EXPECT_EQ(cut->keyCurves,
              (std::vector<EaseFunction>{EaseSqrt, EaseLinear, EaseSquare, nullptr}));

    // Factors that bring the entry direction (1, 4) and the exit direction (-5, 1) to unit length.
    const float in = 1 / std::sqrt(17.0f), out = 1 / std::sqrt(26.0f);
    // The outer keys lie two diagonals from the origin and the middle ones 40 units to either
    // side. For a 64 x 32 viewport the diagonal is about 71.6, so the first key is near (-34.7,
    // -138.8) and the last near (-140.3, 28.1).
    const std::vector<Vec3> keys1 = {{-2 * diagonal * in, -8 * diagonal * in, 0},
                                     {-40 * in, -160 * in, 0},
                                     {40 * in, 160 * in, 0},
                                     {-10 * diagonal * out, 2 * diagonal * out, 0}};
    ASSERT_EQ(cut->positionKeys1.size(), 4u);
    ASSERT_EQ(cut->positionKeys2.size(), 4u);
    // The second picture takes the same keys in reverse order, so it enters where the first one
    // leaves.
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(cut->positionKeys1[k][i], keys1[k][i], 1e-2f) << k;
            EXPECT_NEAR(cut->positionKeys2[k][i], keys1[3 - k][i], 1e-2f) << k;
        }
    EXPECT_EQ(cut->offsetKeys, std::vector<Vec3>(4, Vec3{0, 0, 0})) << "zero offset direction";
    EXPECT_EQ(cut->alphaRow1, (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(cut->alphaRow2, (std::vector<float>{0, 1, 1, 0}));
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cut->track1[i], cut->positionKeys1[0]) << "the sweep's start, not the position";
        EXPECT_EQ(cut->track2[i], cut->positionKeys2[0]);
        // The caller's scales {0.5, 2} are not used by the sweep either.
        EXPECT_EQ(cut->scales1[i], (std::array<float, 2>{1, 1}));
    }

    // The exit direction's angle plus a quarter turn, about 2.944 + 1.571 = 4.515 radians. The
    // common factor `out` does not change the angle.
    const float beta = std::atan2(out, -5 * out) + 3.14159265f / 2;
    const float centre[2] = {float(viewport.x) + w / 2, float(viewport.y) + h / 2};
    struct BandCase {
        std::uint32_t colour;
        float uMax;
        double time;
        float scroll;
    };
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
        // Half of 1.2 diagonals: centred on the viewport, the band reaches past the corners
        // whichever way it is turned.
        EXPECT_FLOAT_EQ(band->param.halfSize[0], 0.6f * diagonal);
        // The bands last as long as the movement, 1.8 s less the 0.67 s of after-images.
        EXPECT_NEAR(band->life, 1.13333, 1e-4);
    }
    // The bands are in no layer, so the flash is the one particle found here. It is turned a
    // quarter further than they are.
    const std::vector<CBillboard*> flash = effect_testing::Particles(5);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_NE(dynamic_cast<C2DPlane*>(flash[0]), nullptr);
    EXPECT_EQ(flash[0]->param.colour, 0x80ffffffu) << "alpha 0x80 in the white tint";
    EXPECT_NEAR(flash[0]->param.angle, beta + 3.14159265f / 2, 1e-5f);
    EXPECT_EQ(flash[0]->param.position, (Vec3{centre[0], centre[1], 0}));
}

// Scale 2 tells the rows apart: one that passes the request's scale on gives {2, 2}, one that does
// not gives {1, 1}.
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
    // Row 559 reads the value as an integer, row 670 as the bits of a float cut to a whole number:
    // 7.9 gives picture 7. For 670 the height is the second picture, 3.5 giving 3 and 0 giving
    // none, and the yaw decides the mirroring: -1.2 mirrors, -0.5 does not.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Empties the list between rows, so that the single cut-in found below is this row's.
        reset_effect_list_for_testing();
        EffectRequest request = Request(c.id);
        request.value = c.value;
        request.height = c.height;
        request.angles[0] = c.yaw;
        // The dispatcher returns null for these rows although it built an effect, so the cut-in
        // has to be looked up in the list.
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
        EXPECT_EQ(made[0]->scales1[9], c.scales);
    }
}

}  // namespace
