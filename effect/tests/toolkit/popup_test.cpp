// Pop-up numbers and texts: the digits shown, where they lie along the
// screen's right, their glyph rectangles, the camera-distance scale, the
// critical stamp, the text pop-ups' bounce and echoes, and the effect's
// one-update life.
#include "effect/toolkit/popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CPopup;
using effect_testing::Particles;

constexpr std::int32_t kPopupLayer = 8;
const float kAt[3] = {10, 2, -4};

class PopupTest : public effect_testing::EffectDeviceTest {
protected:
    // A camera looking along `view` (normalised here) from `distance`.
    static void Camera(gpu::Vector3 view, float distance) {
        const float n = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
        EffectCamera().viewDir = {view.x / n, view.y / n, view.z / n};
        EffectCamera().viewDistance = distance;
    }
    // The pop-up's update, then the first (timeless) update of its
    // billboards: from here on frames age them.
    static void Settle() {
        UpdateAllEffects(0);
        UpdateAllEffects(0);
    }
    // The digit each glyph shows, from its texture rectangle's left edge.
    static std::string Shown(const std::vector<CBillboard*>& glyphs) {
        std::string text;
        for (const CBillboard* glyph : glyphs)
            text += char('0' + int(std::lround((glyph->param.uvRect[0] * 320 - 1) / 32)));
        return text;
    }
    static std::vector<CBillboard*> PopNumber(std::int32_t value, std::int32_t kind,
                                              std::uint8_t critical = 0) {
        new CPopup(kAt, value, kind, critical);
        Settle();
        return Particles(kPopupLayer);
    }
};

// Least significant first: the strings read backwards.
TEST_F(PopupTest, TheDigitsOfTheMagnitudeShowWithoutASign) {
    struct Case {
        std::int32_t value;
        const char* digits;
    };
    const Case cases[] = {{0, "0"},
                          {-25, "52"},
                          {7, "7"},
                          {1000, "0001"},
                          {INT_MAX, "7463847412"},
                          {INT_MIN, "8463847412"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        reset_effect_list_for_testing();
        const std::vector<CBillboard*> glyphs = PopNumber(c.value, 0);
        EXPECT_EQ(Shown(glyphs), c.digits);
        for (const CBillboard* glyph : glyphs) {
            EXPECT_EQ(glyph->zEnable, 0);
            EXPECT_DOUBLE_EQ(glyph->life, 0.7);
            EXPECT_EQ(glyph->param.colour, 0xFFFFFFFFu);
        }
    }
}

TEST_F(PopupTest, ThePopupIsGoneAfterItsFirstUpdateAndItsDigitsRunOn) {
    auto* popup = new CPopup(kAt, 123, 2, 0);
    ASSERT_EQ(std::count(g_effects.begin(), g_effects.end(), popup), 1);
    Settle();
    EXPECT_EQ(std::count(g_effects.begin(), g_effects.end(), popup), 0);
    EXPECT_EQ(Particles(kPopupLayer).size(), 3u);
    UpdateAllEffects(0.5);
    EXPECT_EQ(Particles(kPopupLayer).size(), 3u) << "a digit lives 0.7 s";
    UpdateAllEffects(0.25);
    EXPECT_TRUE(Particles(kPopupLayer).empty());
}

// The camera looks along +z: the screen's right is (cos t, 0, sin t) with
// t = acos(0) - 90 degrees = 0, so the digits lie along +x, 1.12 apart,
// the ones digit rightmost. Looking along +x the right is -z.
TEST_F(PopupTest, ThreeDigitsLieAlongTheScreensRightCentredOnThePoint) {
    struct Case {
        const char* camera;
        gpu::Vector3 view;
        float rightX, rightZ;
    };
    const Case cases[] = {{"along +z", {0, -0.5f, 1}, 1, 0},
                          {"along +x", {1, -0.5f, 0}, 0, -1},
                          {"along -z", {0, 0, -1}, -1, 0},
                          {"straight down", {0, -1, 0}, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        reset_effect_list_for_testing();
        Camera(c.view, 30);
        const std::vector<CBillboard*> glyphs = PopNumber(456, 0);
        ASSERT_EQ(glyphs.size(), 3u);
        const float offsets[3] = {1.12f, 0, -1.12f};  // ones, tens, hundreds
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& p = glyphs[i]->param.position;
            ASSERT_FALSE(std::isnan(p[0]) || std::isnan(p[2]));
            EXPECT_NEAR(p[0], kAt[0] + offsets[i] * c.rightX, 1e-4f) << i;
            EXPECT_NEAR(p[2], kAt[2] + offsets[i] * c.rightZ, 1e-4f) << i;
            EXPECT_EQ(p[1], kAt[1]);
        }
    }
}

TEST_F(PopupTest, EachDigitTakesItsCellOfItsColourRow) {
    struct Case {
        std::int32_t row, value;
        std::array<float, 4> uv;
    };
    const Case cases[] = {{4, 7, {225.0f / 320, 161.0f / 192, 255.0f / 320, 1}},
                          {0, 0, {1.0f / 320, 1.0f / 192, 31.0f / 320, 39.0f / 192}},
                          {3, 9, {289.0f / 320, 121.0f / 192, 319.0f / 320, 159.0f / 192}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        reset_effect_list_for_testing();
        const std::vector<CBillboard*> glyphs = PopNumber(c.value, c.row);
        ASSERT_EQ(glyphs.size(), 1u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(glyphs[0]->param.uvRect[k], c.uv[k]);
    }
}

// The row of each pop-up number, read from the texture rectangle's top.
TEST_F(PopupTest, DispatcherNumbersPickTheirRowsAndTexts) {
    struct Case {
        std::int32_t id, row;
    };
    for (const Case& c : {Case{702, 0}, Case{703, 3}, Case{704, 0}, Case{705, 1}, Case{706, 2},
                          Case{707, 3}, Case{708, 4}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, kAt, 1, nullptr);
        request.value = 5;
        EXPECT_EQ(CreateEffectById(request), nullptr);
        UpdateAllEffects(0);
        const std::vector<CBillboard*> glyphs = Particles(kPopupLayer);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_FLOAT_EQ(glyphs[0]->param.uvRect[1], float(40 * c.row + 1) / 192);
        EXPECT_EQ(Shown(glyphs), "5");
    }
    struct Text {
        std::int32_t id;
        std::size_t pieces;  // the text and its echoes
    };
    for (const Text& t : {Text{700, 2}, Text{701, 3}}) {
        SCOPED_TRACE(t.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(t.id, kAt, 1, nullptr)), nullptr);
        UpdateAllEffects(0);
        EXPECT_EQ(Particles(kPopupLayer).size(), t.pieces);
    }
}

// Glyph 0.84 x 0.93 by 1.05 x 0.93 of s; s doubles at distance 80; a
// critical digit is s = 1.5, stamped from three times its size 0.75 s
// higher, without rising.
TEST_F(PopupTest, DistanceAndCriticalScaleTheGlyphs) {
    struct Case {
        const char* what;
        float distance;
        std::uint8_t critical;
        float s;
    };
    const Case cases[] = {{"near", 40, 0, 1}, {"far", 80, 0, 2}, {"critical", 30, 1, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_effect_list_for_testing();
        Camera({0, -0.5f, 1}, c.distance);
        std::vector<CBillboard*> glyphs = PopNumber(42, 1, c.critical);
        ASSERT_EQ(glyphs.size(), 2u);
        const float w = c.s * 0.84f * 0.93f, h = c.s * 1.05f * 0.93f;
        EXPECT_NEAR(glyphs[0]->param.position[0] - glyphs[1]->param.position[0], 1.12f * c.s,
                    1e-4f);
        CBillboard& glyph = *glyphs[0];
        if (c.critical == 0) {
            EXPECT_FLOAT_EQ(glyph.param.halfSize[0], w);
            EXPECT_FLOAT_EQ(glyph.param.halfSize[1], h);
            EXPECT_EQ(glyph.param.position[1], kAt[1]);
            UpdateAllEffects(0.25);  // rises 1.5 s sqrt(0.25)
            EXPECT_NEAR(glyph.position[1], kAt[1] + 1.5f * c.s * 0.5f, 1e-4f);
        } else {
            EXPECT_FLOAT_EQ(glyph.param.halfSize[0], 3 * w);  // 4.5 x the plain glyph
            EXPECT_FLOAT_EQ(glyph.param.halfSize[1], 3 * h);
            EXPECT_FLOAT_EQ(glyph.param.position[1], kAt[1] + 0.75f * c.s);
            UpdateAllEffects(0.07);  // half the stamp: (0.5)^2 of the way
            EXPECT_NEAR(glyph.halfSize[0], 3 * w + (w - 3 * w) * 0.25f, 1e-4f);
            UpdateAllEffects(0.1);
            EXPECT_FLOAT_EQ(glyph.halfSize[0], w);  // settles at 1.5 x
            EXPECT_FLOAT_EQ(glyph.position[1], kAt[1] + 0.75f * c.s);
        }
    }
}

// t = 3.5 up to distance 40, 2.625 d / 40 beyond; r = 3 s. The text jumps
// to r by 0.15 s and rests at r / 2 from 0.5 s; echoes start at 0.36 and
// 0.46 s at the rest height.
TEST_F(PopupTest, TextPopupsBounceAndEcho) {
    struct Case {
        float distance, t, r;
    };
    for (const Case& c : {Case{40, 3.5f, 3}, Case{80, 5.25f, 6}}) {
        SCOPED_TRACE(c.distance);
        reset_effect_list_for_testing();
        Camera({0, -0.5f, 1}, c.distance);
        new CPopup(kAt, CPopup::kLevelUpText);
        Settle();
        const std::vector<CBillboard*> pieces = Particles(kPopupLayer);
        ASSERT_EQ(pieces.size(), 3u);
        CBillboard& text = *pieces[0];
        EXPECT_FLOAT_EQ(text.param.halfSize[0], c.t / 2);
        EXPECT_FLOAT_EQ(text.param.halfSize[1], c.t / 4);
        for (std::size_t j = 1; j < 3; ++j) {
            EXPECT_NEAR(pieces[j]->time, -0.36 - 0.1 * double(j - 1), 1e-9);
            EXPECT_FLOAT_EQ(pieces[j]->param.position[1], kAt[1] + c.r / 2);
            EXPECT_EQ(pieces[j]->param.colour, 0x28FFFFFFu);
        }
        UpdateAllEffects(0.15);
        EXPECT_NEAR(text.position[1], kAt[1] + c.r, 1e-4f);
        UpdateAllEffects(0.45);
        EXPECT_NEAR(text.position[1], kAt[1] + c.r / 2, 1e-4f);
        EXPECT_FLOAT_EQ(text.halfSize[0], c.t);  // doubled by 0.36 s
    }
}

TEST_F(PopupTest, OtherKindsShowNothing) {
    for (const std::int32_t kind : {5, 9, -1, 12}) {
        SCOPED_TRACE(kind);
        reset_effect_list_for_testing();
        new CPopup(kAt, 12, kind, 0);
        new CPopup(kAt, kind);
        UpdateAllEffects(0);
        EXPECT_TRUE(Particles(kPopupLayer).empty());
        EXPECT_TRUE(std::none_of(g_effects.begin(), g_effects.end(), [](const CEffect* e) {
            return dynamic_cast<const CPopup*>(e) != nullptr;
        }));
    }
}

TEST(PopupCurves, BounceGrowAndStamp) {
    struct Case {
        float (*curve)(double);
        double x;
        float y;
    };
    const Case cases[] = {{CurvePopupBounce, 0, 0},      {CurvePopupBounce, 0.15, 1},
                          {CurvePopupBounce, 0.3, 0.5f}, {CurvePopupBounce, 0.4, 0.75f},
                          {CurvePopupBounce, 0.5, 0.5f}, {CurvePopupBounce, 3, 0.5f},
                          {CurvePopupGrow, 0.15, 0.5f},  {CurvePopupGrow, 0.6, 1},
                          {CurvePopupStamp, 0.1, 0.25f}, {CurvePopupStamp, 0.2, 1}};
    for (const Case& c : cases) EXPECT_NEAR(c.curve(c.x), c.y, 1e-5f) << c.x;
}

}  // namespace
