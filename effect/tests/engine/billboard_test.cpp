// Billboards: life and after-life channels under the manager's frames, the
// colour and alpha packing, the quad written for the batch (corners, texture
// part, premultiplied layer, fog, rotation, behind the camera), the copy's
// texture reference and the orbit tween.
#include "effect/engine/billboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::EffectDeviceTest;

constexpr std::int32_t kLayer = 5;

// Every billboard here gets the same size and the whole texture, so the expected pixels below
// depend on it. GetRect reaches 1 to each side and 2 up and down from the position, so the size
// acts as half extents.
SBillboardParam Param(float x, float y, float z, std::uint32_t colour = 0xFFFFFFFF) {
    SBillboardParam param;
    const float position[3] = {x, y, z};
    const float size[2] = {1, 2};
    const float rect[4] = {0, 0, 1, 1};
    SBillboardParam::Set(param, 0, position, size, colour, rect);
    return param;
}

// An alpha tween that stays true until 0.8 s and writes its start value.
bool AlphaUntil08(float* out, const float* from, double time, double, EaseFunction, const float*,
                  const float*) {
    out[0] = from[0];
    // The return value is what matters after the life: true keeps a billboard with the alpha
    // after-life bit running, and the first false lets it end.
    return time < 0.8;
}

bool HalfColour(float* out, const float*, double, double, EaseFunction, const float*,
                const float*) {
    // The order here is red, green, blue, alpha, while the packed colour has alpha in its top
    // byte. The fractions fall between whole bytes (0.5 * 255 = 127.5) so that truncation and
    // rounding give different results.
    const float rgba[4] = {1.0f, 0.5f, 0.25f, 0.5f};
    std::copy(rgba, rgba + 4, out);
    return true;
}

bool HalfAlpha(float* out, const float*, double, double, EaseFunction, const float*, const float*) {
    // An alpha channel is a single float, so only the first element may be written.
    out[0] = 0.5f;
    return true;
}

// A billboard that records the dt and time of each of its updates.
class ProbeBillboard : public CBillboard {
public:
    using CBillboard::CBillboard;
    bool Update(double dt) override {
        // Recorded before the base update runs, so each entry shows the dt and time as the caller
        // handed them over.
        seen.push_back({dt, time});
        return CBillboard::Update(dt);
    }
    struct Seen {
        double dt, time;
    };
    std::vector<Seen> seen;
};

// The layer indexes the table unchecked, so it must lie inside it; a negative one would become a
// huge index. A null slot means that the layer has no manager.
bool ManagerHolds(std::int32_t layer) {
    return g_vertexMgrs[static_cast<std::size_t>(layer)] != nullptr;
}

TEST_F(EffectDeviceTest, BillboardEndsInTheFirstUpdateAtOrPastItsLife) {
    struct Case {
        const char* name;
        double frame;
        std::uint32_t afterLife;
        BillboardTween alpha;
        int framesAlive;  // frames after which it is still held; the first gets 0
    };
    const Case cases[] = {
        {"frames of 0.25: gone at 0.5", 0.25, 0, TweenNone, 2},
        {"frames of 0.2: gone at 0.6", 0.2, 0, TweenNone, 3},
        // Runs on after the life while its alpha tween answers true (until
        // 0.8): times 0.5 and 0.75 live, 1.0 ends.
        {"alpha after life", 0.25, CBillboard::kAfterAlpha, AlphaUntil08, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same layer, so what one case leaves behind must go before the next
        // counts its frames.
        reset_effect_list_for_testing();
        auto* billboard = new CBillboard(0.5, Param(0, 0, 1), kLayer);
        billboard->afterLifeMask = c.afterLife;
        billboard->alphaChannel.tween = c.alpha;
        ASSERT_EQ(CVertexMgr::Register(billboard), billboard);
        // The first of these updates advances nothing, so n frames reach (n - 1) * frame. With
        // 0.25 the two frames give times 0 and 0.25, and the update after the loop reaches the
        // life of 0.5.
        for (int frame = 0; frame < c.framesAlive; ++frame) UpdateAllEffects(c.frame);
        // This must be an ASSERT, because the next line dereferences the manager.
        ASSERT_TRUE(ManagerHolds(kLayer));
        EXPECT_EQ(g_vertexMgrs[kLayer]->billboards()[0], billboard);
        UpdateAllEffects(c.frame);
        EXPECT_FALSE(ManagerHolds(kLayer)) << "the billboard and then its manager are gone";
    }
}

TEST_F(EffectDeviceTest, AfterLifeBitOfADoNothingAlphaTweenStaysSet) {
    auto* billboard = new CBillboard(0.1, Param(0, 0, 1), kLayer);
    billboard->afterLifeMask = CBillboard::kAfterAlpha;
    CVertexMgr::Register(billboard);
    // Twenty frames, the first of them 0, come to 4.75 s, far past the life of 0.1. With its tween
    // left at the default, the billboard is held by the after-life bit alone.
    for (int frame = 0; frame < 20; ++frame) UpdateAllEffects(0.25);
    EXPECT_TRUE(ManagerHolds(kLayer));
    EXPECT_EQ(billboard->afterLifeMask, CBillboard::kAfterAlpha);
}

TEST_F(EffectDeviceTest, FirstUpdateGetsZeroAndADelayKeepsItsOvershoot) {
    auto* billboard = new ProbeBillboard(10, Param(0, 0, 1), kLayer);
    // A negative time is a delay: Update is not called until the time has passed zero. Here -0.1 +
    // 0.25 leaves 0.15, which the first call sees as its time although its dt is 0.
    billboard->time = -0.1;
    CVertexMgr::Register(billboard);
    UpdateAllEffects(0.25);  // the manager's own first update gets 0
    EXPECT_TRUE(billboard->seen.empty());
    UpdateAllEffects(0.25);  // the delay ends; 0.15 of the frame stays
    UpdateAllEffects(0.25);
    // Stops the test before the indexing below if an update was missed or came too early.
    ASSERT_EQ(billboard->seen.size(), 2u);
    EXPECT_EQ(billboard->seen[0].dt, 0.0);
    EXPECT_DOUBLE_EQ(billboard->seen[0].time, 0.15);
    EXPECT_EQ(billboard->seen[1].dt, 0.25);
    EXPECT_DOUBLE_EQ(billboard->seen[1].time, 0.4);
}

TEST_F(EffectDeviceTest, ColourAndAlphaTweensPackTruncatedBytes) {
    // Update is called directly, without a manager. The starting colour is opaque black, so the
    // expected red, green, blue and lowered alpha can only come from the tween: 1, 0.5, 0.25 and
    // 0.5 become FF, 7F, 3F and 7F.
    CBillboard coloured(1, Param(0, 0, 1, 0xFF000000), kLayer);
    coloured.colourChannel.tween = HalfColour;
    coloured.Update(0);
    EXPECT_EQ(coloured.colour, 0x7FFF7F3Fu);

    // An alpha tween replaces the top byte alone; 123456 must come through untouched.
    CBillboard faded(1, Param(0, 0, 1, 0xFF123456), kLayer);
    faded.alphaChannel.tween = HalfAlpha;
    faded.Update(0);
    EXPECT_EQ(faded.colour, 0x7F123456u);
}

TEST_F(EffectDeviceTest, RegisteringKeepsOneSlotAndLayersOutsideTheTableAreRefused) {
    auto* billboard = new CBillboard(1, Param(0, 0, 1), kLayer);
    CVertexMgr::Register(billboard);
    // Registering the same billboard again must not add a second entry, or it would be updated
    // twice a frame.
    CVertexMgr::Register(billboard);
    EXPECT_EQ(g_vertexMgrs[kLayer]->billboards().size(), 1u);
    EXPECT_EQ(CVertexMgr::Register(nullptr), nullptr);
    for (const std::int32_t layer : {16, -1}) {
        // This billboard is a local that dies at the end of each pass, so a refusal must keep no
        // pointer to it and leave its flags alone.
        CBillboard outside(1, Param(0, 0, 1), layer);
        EXPECT_EQ(CVertexMgr::Register(&outside), nullptr) << layer;
        EXPECT_EQ(outside.flags, 0u);
    }
    // The one effect is the manager made for kLayer above.
    EXPECT_EQ(g_effects.size(), 1u) << "no manager for the refused layers";
}

TEST_F(EffectDeviceTest, ACopyHoldsItsOwnTextureReference) {
    auto* texture = new D3DTexture;
    {
        CBillboard original(1, Param(0, 0, 1), kLayer);
        // Share adds a reference and leaves the creator's own in place, so the count is 2 here and
        // 3 once the copy exists. The creator's reference outlives the block and is released by
        // hand at the end.
        original.texture = gpu::Ref<D3DTexture>::Share(texture);
        auto copy = std::make_unique<CBillboard>(original);
        EXPECT_EQ(texture->references, 3);
        copy.reset();
        EXPECT_EQ(texture->references, 2);
    }
    EXPECT_EQ(texture->references, 1);
    texture->Release();
}

struct Written {
    std::uint32_t count;
    SBatchVertex vertices[4];
};

// The buffer has room for exactly one quad. It starts zeroed, so a billboard that writes nothing
// returns count 0 and blank vertices.
Written Write(CBillboard& billboard) {
    Written out{};
    out.count = billboard.WriteVertices(reinterpret_cast<std::uint8_t*>(out.vertices));
    return out;
}

TEST_F(EffectDeviceTest, QuadCornersFollowTheAnchorAroundTheProjectedCentre) {
    CBillboard billboard(1, Param(0, 0, 1), kLayer);
    // The anchor shifts the quad by minus itself times the half size: 0.5 * 10 moves it 5 pixels
    // left, and -0.5 * 20 moves it 10 pixels down, as screen y grows downwards.
    billboard.anchor = {0.5f, -0.5f};
    billboard.uvRect = {0.1f, 0.2f, 0.3f, 0.4f};
    const Written out = Write(billboard);
    ASSERT_EQ(out.count, 4u);
    // Centre (32, 16); half sizes 10 x 20 pixels; left -15, right 5, top
    // -10, bottom 30.
    const float expected[4][4] = {
        {17, 6, 0.1f, 0.2f}, {37, 6, 0.3f, 0.2f}, {17, 46, 0.1f, 0.4f}, {37, 46, 0.3f, 0.4f}};
    // The vertices come in the order top left, top right, bottom left, bottom right; uvRect holds
    // left, top, right, bottom.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(out.vertices[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(out.vertices[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(out.vertices[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(out.vertices[i].v, expected[i][3]);
        EXPECT_FLOAT_EQ(out.vertices[i].rhw, 1.0f);
        EXPECT_EQ(out.vertices[i].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(out.vertices[i].specular, 0u);
    }
}

TEST_F(EffectDeviceTest, PaddedPictureUsesOnlyItsPartOfTheTexture) {
    auto* texture = new D3DTexture;
    // The picture fills 48 of 64 columns and 8 of 32 rows, so the far corner, vertex 3, must stop
    // at 48 / 64 = 0.75 and 8 / 32 = 0.25 instead of 1.
    texture->texture_width = 64;
    texture->texture_height = 32;
    texture->content_width = 48;
    texture->content_height = 8;
    CBillboard billboard(1, Param(0, 0, 1), kLayer);
    billboard.texture = gpu::Ref<D3DTexture>(texture);
    const Written out = Write(billboard);
    EXPECT_FLOAT_EQ(out.vertices[3].u, 0.75f);
    EXPECT_FLOAT_EQ(out.vertices[3].v, 0.25f);
}

TEST_F(EffectDeviceTest, VertexColoursByLayerFogAndRotation) {
    struct Case {
        const char* name;
        std::int32_t layer;
        float angle;
        bool fog;
        std::uint32_t diffuse, specular;
    };
    // Linear fog from 10 to 110 at depth 60: factor 0.5, top byte 127.
    const Case cases[] = {
        {"plain", kLayer, 0, false, 0x80FF8040, 0},
        {"layer 6 premultiplies", 6, 0, false, 0x80804020, 0},
        {"fog", kLayer, 0, true, 0x80FF8040, 0x7F000000},
        {"rotated under fog", kLayer, 0.5f, true, 0x80FF8040, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The camera is shared state reached by reference, so each case sets all the fog fields it
        // relies on. In mode 3, the linear one, fogDensityOrStart holds the start distance.
        SEffectCamera& camera = EffectCamera();
        camera.fogOn = c.fog;
        camera.fogMode = 3;
        camera.fogDensityOrStart = 10;
        camera.fogEnd = 110;
        // The z of 60 is the fog depth: (110 - 60) / (110 - 10) = 0.5. On layer 6 the colour is
        // scaled by its alpha, 0x80 / 255, so FF, 80, 40 become 80, 40, 20 while the alpha byte
        // stays.
        CBillboard billboard(1, Param(0, 0, 60, 0x80FF8040), c.layer);
        billboard.angle = c.angle;
        const Written out = Write(billboard);
        ASSERT_EQ(out.count, 4u);
        for (const SBatchVertex& v : out.vertices) {
            EXPECT_EQ(v.diffuse, c.diffuse);
            EXPECT_EQ(v.specular, c.specular);
        }
    }
}

TEST_F(EffectDeviceTest, RotationTurnsTheCornerOffsets) {
    CBillboard billboard(1, Param(0, 0, 1), kLayer);
    // The turn is in radians about the projected centre (32, 16) and runs clockwise on screen. The
    // float is only close to a quarter turn, hence the tolerance below.
    billboard.angle = 1.5707964f;  // a quarter turn: (dx, dy) -> (-dy, dx)
    const Written out = Write(billboard);
    // The top-left offset (-10, -20) turns to (20, -10).
    EXPECT_NEAR(out.vertices[0].x, 52, 1e-4);
    EXPECT_NEAR(out.vertices[0].y, 6, 1e-4);
}

TEST_F(EffectDeviceTest, BehindTheCameraNothingIsWritten) {
    CBillboard billboard(1, Param(0, 0, -1), kLayer);
    EXPECT_EQ(Write(billboard).count, 0u);
    // DrawAlone must report false when there is no quad to draw.
    EXPECT_FALSE(billboard.DrawAlone());
}

TEST_F(EffectDeviceTest, RectangleAroundThePositionFollowsTheAnchor) {
    CBillboard billboard(1, Param(10, 20, 1), kLayer);
    // An anchor of 1 in x puts the right edge on the position, giving x from 8 to 10. The
    // rectangle is in world units with y upwards, so its top, 22, is greater than its bottom, 18.
    billboard.anchor = {1, 0};
    float rect[4];
    billboard.GetRect(rect);
    EXPECT_FLOAT_EQ(rect[0], 8);
    EXPECT_FLOAT_EQ(rect[1], 22);
    EXPECT_FLOAT_EQ(rect[2], 10);
    EXPECT_FLOAT_EQ(rect[3], 18);
}

TEST(AnimOrbit, CircleAroundTheStartAndAZeroLifeCountsAsOver) {
    const float from[3] = {1, 2, 3};
    // yaw 0 -> pi, pitch 0, radius 2 -> 4.
    const float a[3] = {0, 0, 2};
    const float b[3] = {3.1415927f, 0, 4};
    struct Case {
        double time, life;
        float x, z;
    };
    const Case cases[] = {
        {0, 1, 3, 3},   // yaw 0, radius 2
        {1, 1, -3, 3},  // yaw pi, radius 4
        {0, 0, -3, 3},  // life 0: the end, no NaN
        {5, -1, -3, 3},
    };
    for (const Case& c : cases) {
        float out[3];
        // The identity easing leaves the time fraction as it is, so the end values are b's
        // exactly. The call answers true even when the life is over, zero or negative.
        EXPECT_TRUE(AnimOrbit(
            out, from, c.time, c.life, [](double x) { return float(x); }, a, b));
        EXPECT_NEAR(out[0], c.x, 1e-5) << c.time << "/" << c.life;
        EXPECT_NEAR(out[1], 2, 1e-5);
        EXPECT_NEAR(out[2], c.z, 1e-5);
    }
}

}  // namespace
