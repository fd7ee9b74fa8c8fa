// The billboard variants on the recording device: after-images, sprite cells,
// triangles and screen planes against the camera, quads turned onto an axis,
// and the shattering of a model.
#include "effect/toolkit/billboard_variants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"

namespace {

// Exercises the billboard classes at two levels. Some tests run whole frames through
// UpdateAllEffects and then read what the layer holds; others build one object, call WriteVertices
// on a local buffer and check the corners. The fixture's camera decides the projected results, and
// a few tests change it. The shatter tests fill a small mesh by hand, break it up and examine the
// triangles that land in layer kLayer, including the order in which random numbers are drawn.
constexpr std::int32_t kLayer = 5;

// A white billboard of half size 1 that shows its whole texture. Tests change single fields of it
// afterwards, so their expected numbers start from these values.
SBillboardParam ParamAt(float x, float y, float z) {
    SBillboardParam param;
    const float position[3] = {x, y, z};
    const float size[2] = {1, 1};
    const float rect[4] = {0, 0, 1, 1};
    SBillboardParam::Set(param, 0, position, size, 0xFFFFFFFF, rect);
    return param;
}

class BillboardVariantsTest : public effect_testing::EffectDeviceTest {
protected:
    // The layer's manager may not exist yet, and its list may have empty slots. Both are skipped,
    // so the result holds live billboards and is empty for an unused layer.
    static std::vector<CBillboard*> Held() {
        std::vector<CBillboard*> out;
        if (g_vertexMgrs[kLayer] != nullptr)
            for (CBillboard* billboard : g_vertexMgrs[kLayer]->billboards())
                if (billboard != nullptr) out.push_back(billboard);
        return out;
    }
};

TEST_F(BillboardVariantsTest, AfterImagesAreLeftEveryTenthOfASecondWhereTheyWereMade) {
    auto* mover = new CBBAfter(1.0, ParamAt(0, 0, 1), kLayer);
    mover->positionChannel.tween = TweenVec3To;
    mover->positionChannel.curve = EaseLinear;
    mover->positionChannel.argA = {1, 0, 1, 0};  // x runs 0 -> 1 over the life
    CVertexMgr::Register(mover);
    UpdateAllEffects(0);
    // Frames of 0.03 s to 0.36 s: the multiples of the interval are passed
    // in the frames ending at 0.12, 0.21 and 0.33 s.
    for (int frame = 0; frame < 12; ++frame) UpdateAllEffects(0.03);
    std::vector<float> xs;
    for (CBillboard* billboard : Held()) {
        // The mover sits in the same layer as the images it leaves, so it is taken out before
        // counting.
        if (billboard == mover) continue;
        EXPECT_EQ(billboard->life, 1.0);
        xs.push_back(billboard->position[0]);
    }
    ASSERT_EQ(xs.size(), 3u);
    // With a life of 1 s on a linear curve, x equals the time at which an image was made. Frame 4
    // ends at 0.12 and is the first past 0.1; frame 7 ends at 0.21. Frame 10 ends on 0.3 itself
    // and leaves nothing yet, so the third image comes from frame 11 at 0.33.
    const float made[3] = {0.12f, 0.21f, 0.33f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], made[i], 1e-5f);
}

TEST_F(BillboardVariantsTest, SpriteCellsLoopHoldOrReturnAfterACycle) {
    struct Case {
        std::int32_t loopMode;
        double time;  // cycle of 1 s on the linear curve
        std::int32_t cell;
    };
    // The cell is the whole part of cycle position x 8: 0.5 gives 4 and 0.999 gives 7. After the
    // cycle, at 1.2, mode 1 starts again (0.2 x 8 = 1.6, cell 1), mode 2 stays on the last cell,
    // 7, and mode 0 goes back to cell 0.
    const Case cases[] = {
        {1, 0.0, 0},   {1, 0.5, 4}, {1, 0.999, 7}, {1, 1.2, 1},
        {2, 0.999, 7}, {2, 1.2, 7}, {2, 5.0, 7},   {0, 1.2, 0},
    };
    for (const Case& c : cases) {
        SpriteCells cells;
        cells.loopMode = c.loopMode;
        cells.cellCount = 8;
        EXPECT_EQ(cells.CellIndex(c.time), c.cell) << c.loopMode << " at " << c.time;
    }
}

TEST_F(BillboardVariantsTest, SpriteSheetRectangleFollowsTheCellAndNoColumnsMeansOne) {
    struct Case {
        std::int32_t columns;
        std::array<float, 4> rect;  // cell 5 of cells a quarter wide and high
    };
    // In four columns cell 5 is column 1 of row 1, so its rectangle starts at (0.25, 0.25). With 0
    // columns the sheet counts as one column: cell 5 is then row 5, from v = 5 x 0.25 = 1.25, and
    // nothing is divided by zero.
    const Case cases[] = {
        {4, {0.25f, 0.25f, 0.5f, 0.5f}},
        {0, {0.0f, 1.25f, 0.25f, 1.5f}},
    };
    for (const Case& c : cases) {
        auto* sprite = new CBBSprite(10, ParamAt(0, 0, 1), kLayer);
        sprite->cells.loopMode = 2;
        // A single cell starting at number 5 fixes the result to cell 5 whatever the time, so the
        // rectangle alone is under test.
        sprite->cells.cellCount = 1;
        sprite->cells.firstCell = 5;
        sprite->cells.columns = c.columns;
        sprite->cells.cellWidth = 0.25f;
        sprite->cells.cellHeight = 0.25f;
        sprite->time = 0.5;
        ASSERT_TRUE(sprite->Update(0));
        EXPECT_EQ(sprite->uvRect, c.rect) << c.columns;
        delete sprite;
    }
}

TEST_F(BillboardVariantsTest, TriangleWithACornerBehindTheCameraWritesNothing) {
    struct Case {
        float cornerDepth;
        std::uint32_t written;
    };
    // The depth is an offset from the position's z of 1: 0.5 puts the third corner at 1.5, in
    // front of the camera, and -2 puts it at -1, behind it. One corner behind is enough to drop
    // the whole triangle.
    for (const Case& c : {Case{0.5f, 4u}, Case{-2.0f, 0u}}) {
        CTriangle triangle(1, ParamAt(0, 0, 1), kLayer);
        triangle.cornerOffsets = {{{0, 1, 0}, {1, 0, 0}, {0, 0, c.cornerDepth}}};
        SBatchVertex out[4];
        EXPECT_EQ(triangle.WriteVertices(reinterpret_cast<std::uint8_t*>(out)), c.written);
        if (c.written == 4) {
            EXPECT_FLOAT_EQ(out[0].x, 32.0f);  // (0, 1, 1): centre column,
            EXPECT_FLOAT_EQ(out[0].y, 0.0f);   // top row
            // A triangle fills the same four vertices as a quad, its last corner written twice.
            EXPECT_EQ(std::memcmp(&out[2], &out[3], sizeof out[2]), 0);
        }
    }
}

TEST_F(BillboardVariantsTest, UnprojectedPlaneKeepsItsPixelPositionUnderAnyCamera) {
    C2DPlane plane(1, ParamAt(20, 10, 0.5f), kLayer);
    // With this switch clear, position and half size are read as pixels: the first corner is 20 -
    // 4 = 16 across and 10 - 2 = 8 down.
    plane.projected = 0;
    plane.halfSize = {4, 2};
    std::vector<std::array<float, 2>> firstCorners;
    // The second pass moves the view and changes the projection scale. If either entered the
    // calculation, its first corner would differ from that of the first pass.
    for (const float shift : {0.0f, 7.0f}) {
        EffectCamera().viewProj.m[3][0] = shift;
        EffectCamera().projScale = 10 + shift;
        SBatchVertex out[4];
        ASSERT_EQ(plane.WriteVertices(reinterpret_cast<std::uint8_t*>(out)), 4u);
        EXPECT_EQ(out[0].rhw, 1.0f);
        EXPECT_EQ(out[0].z, 0.5f);
        firstCorners.push_back({out[0].x, out[0].y});
    }
    EXPECT_EQ(firstCorners[0], (std::array<float, 2>{16, 8}));
    EXPECT_EQ(firstCorners[1], firstCorners[0]);
}

// Across the vertical axis the quad lies flat on the ground round its
// position (1 x 1 half size at (0, 0, 1)), its texture's top towards +z;
// across the opposite axis it lies there turned over.
TEST_F(BillboardVariantsTest, PrimitiveLyingAcrossAnOppositeAxisIsTurnedHalfWay) {
    struct Case {
        std::array<float, 3> axis;
        bool turned;
    };
    for (const Case& c : {Case{{0, 1, 0}, false}, Case{{0, -1, 0}, true}}) {
        CPrimitive quad(ParamAt(0, 0, 1), kLayer, /*lieAcrossAxis=*/1, c.axis.data(), 1);
        SWorldVertex out[4];
        ASSERT_EQ(quad.WriteVertices(reinterpret_cast<std::uint8_t*>(out)), 4u);
        for (const SWorldVertex& corner : out) {
            EXPECT_NEAR(corner.y, 0.0f, 1e-5f);
            EXPECT_NEAR(std::abs(corner.x), 1.0f, 1e-5f);
            EXPECT_NEAR(std::abs(corner.z - 1), 1.0f, 1e-5f);
        }
        // For the upright axis the first corner is the texture's upper left, at x = 0 - 1 = -1 and
        // z = 1 + 1 = 2. The turned quad covers the same square, so only the order of its corners
        // shows the difference.
        const bool upperLeftFirst =
            std::abs(out[0].x + 1) < 1e-5f && std::abs(out[0].z - 2) < 1e-5f;
        EXPECT_EQ(upperLeftFirst, !c.turned);
    }
}

// A flat ring (the trap marks, the magic squares) keeps the upright axis
// with both switches clear: it lies on the ground and its angle spins it
// there; facing the eye, the quad stands along its axis instead.
TEST_F(BillboardVariantsTest, PrimitiveWithBothSwitchesClearLiesFlatAndSpinsOnTheGround) {
    const float up[3] = {0, 1, 0};
    for (const float angle : {0.0f, 0.7f}) {
        SBillboardParam param = ParamAt(0, 0, 1);
        param.angle = angle;
        CPrimitive ring(param, kLayer, /*lieAcrossAxis=*/0, up, 1);
        SWorldVertex out[4];
        ASSERT_EQ(ring.WriteVertices(reinterpret_cast<std::uint8_t*>(out)), 4u);
        for (const SWorldVertex& corner : out) {
            EXPECT_NEAR(corner.y, 0.0f, 1e-5f) << angle;
            // A corner of a quad with half size 1 is sqrt(1 + 1) from the centre. Spinning on the
            // ground keeps that distance and leaves y at 0, so both angles must pass the same
            // checks.
            EXPECT_NEAR(std::hypot(corner.x, corner.z - 1), std::sqrt(2.0f), 1e-5f) << angle;
        }
    }
    // A quad that faces the eye needs the view direction, which is set here to look along +z.
    EffectCamera().viewDir = {0, 0, 1};
    CPrimitive streak(ParamAt(0, 0, 1), kLayer, /*lieAcrossAxis=*/1, up, 1);
    streak.faceEye = 1;
    SWorldVertex out[4];
    ASSERT_EQ(streak.WriteVertices(reinterpret_cast<std::uint8_t*>(out)), 4u);
    EXPECT_NEAR(out[0].y, 1.0f, 1e-5f) << "its top corner stands above the position";
    EXPECT_NEAR(out[2].y, -1.0f, 1e-5f);
}

class ShatterModelTest : public BillboardVariantsTest {
protected:
    // A square of two triangles; `secondFirstIndex` replaces the second
    // triangle's first index.
    static void FillSquare(CEffectModel& model, std::uint16_t secondFirstIndex) {
        ASSERT_TRUE(model.mesh.Allocate(1, 1));
        void* data = nullptr;
        ASSERT_TRUE(gpu::Succeeded(model.mesh.buffers->vertices->Lock(0, 0, &data, 0)));
        auto* v = static_cast<SModelVertex*>(data);
        v[0] = {0, 1, 1, 0xFFFF0000, 0, 0};
        v[1] = {1, 1, 1, 0xFF00FF00, 1, 0};
        v[2] = {0, 0, 1, 0xFF0000FF, 0, 1};
        v[3] = {1, 0, 1, 0xFFFFFFFF, 1, 1};
        model.mesh.buffers->vertices->Unlock();
        ASSERT_TRUE(gpu::Succeeded(model.mesh.buffers->indices->Lock(0, 0, &data, 0)));
        // Entry 3 is the first index of the second triangle. The value 1 keeps the square whole,
        // while 99 points beyond the four vertices and spoils that triangle alone.
        static_cast<std::uint16_t*>(data)[3] = secondFirstIndex;
        model.mesh.buffers->indices->Unlock();
    }
};

TEST_F(ShatterModelTest, TwoTriangleMeshBreaksIntoTwoTrianglesAboutTheirCentres) {
    SEffectModelParam param;
    CEffectModel model(1, param, kLayer);
    model.Unregister();
    FillSquare(model, 1);
    // The picture does not exist, yet the pieces are still expected: a missing texture must not
    // stop the shattering.
    ShatterModel(&model, 13.0f, "no_such_picture", kLayer, nullptr, nullptr, 1.0);
    const std::vector<CBillboard*> pieces = Held();
    ASSERT_EQ(pieces.size(), 2u);
    for (CBillboard* piece : pieces) {
        auto* triangle = dynamic_cast<CTriangle*>(piece);
        ASSERT_NE(triangle, nullptr);
        for (int n = 0; n < 3; ++n) {
            float sum = 0;
            // The corners are stored relative to their own centre, so along each axis the three
            // offsets cancel out.
            for (const auto& offset : triangle->cornerOffsets) sum += offset[n];
            EXPECT_NEAR(sum, 0.0f, 1e-5f);
        }
        EXPECT_FLOAT_EQ(triangle->param.position[2], 1.0f);
        EXPECT_GE(triangle->life, 0.7);
        EXPECT_LT(triangle->life, 1.3);
        // Each flies away from the square's centre.
        const float dx = triangle->param.position[0] - 0.5f;
        // The triangle centres lie at x = 1/3 and 2/3, one on each side of 0.5. A positive product
        // means that the target lies on the same side as the piece, and so the piece moves
        // outwards.
        EXPECT_GT(dx * triangle->positionChannel.argA[0], 0.0f);
    }
}

TEST_F(ShatterModelTest, TriangleNamingAVertexOutsideTheBufferIsSkipped) {
    SEffectModelParam param;
    CEffectModel model(1, param, kLayer);
    model.Unregister();
    FillSquare(model, 99);
    ShatterModel(&model, 13.0f, "no_such_picture", kLayer, nullptr, nullptr, 1.0);
    EXPECT_EQ(Held().size(), 1u);
}

TEST_F(ShatterModelTest, EachTriangleDrawsLifeAxisSpeedAndSpinInThatOrder) {
    SEffectModelParam param;
    CEffectModel model(1, param, kLayer);
    model.Unregister();
    FillSquare(model, 99);  // one triangle: corners (0, 1), (1, 1), (0, 0)
    // The generator is shared by the whole program, so its state is kept here and put back
    // straight after the call, before an ASSERT can leave the test early.
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    const auto seeded = vessik::core::xorshift128_t::seed({11, 22, 33, 44});

    // The draws the triangle should take, from the same start.
    vessik::core::global_random_state() = seeded;
    const auto unit = [] {
        return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
    };
    const float lifeDraw = unit();
    // The two initialisers run from left to right, so a takes the second draw and b the third.
    // Swapping them would change the expected axis.
    const float a = 2 * 3.14159265f * unit(), b = 2 * 3.14159265f * unit();
    const float speedDraw = unit();
    const float spinDraw = unit();

    vessik::core::global_random_state() = seeded;
    ShatterModel(&model, 13.0f, "no_such_picture", kLayer, nullptr, nullptr, 2.0);
    vessik::core::global_random_state() = saved;

    const std::vector<CBillboard*> pieces = Held();
    ASSERT_EQ(pieces.size(), 1u);
    auto* triangle = dynamic_cast<CTriangle*>(pieces[0]);
    ASSERT_NE(triangle, nullptr);
    // The last argument scales the life: with 2.0 it lies between 1.4 and 2.6 s.
    EXPECT_NEAR(triangle->life, 2.0 * (0.7 + 0.6 * lifeDraw), 1e-6);
    // The two angles give a direction of length 1, because the squares of the three parts add up
    // to 1.
    EXPECT_NEAR(triangle->axis[0], std::cos(b) * std::cos(a), 1e-5f);
    EXPECT_NEAR(triangle->axis[1], std::sin(a), 1e-5f);
    EXPECT_NEAR(triangle->axis[2], std::sin(b) * std::cos(a), 1e-5f);
    // The centre (1/3, 2/3) lies up and left of the mesh's centre (0.5, 0.5).
    const float speed = 13.0f * (0.7f + 0.6f * speedDraw);
    // From the mesh's centre to the triangle's is (-1/6, 1/6), which normalises to (-1, 1) /
    // sqrt(2). The target is that direction times the drawn speed.
    EXPECT_NEAR(triangle->positionChannel.argA[0], -speed / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(triangle->positionChannel.argA[1], speed / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(triangle->angleChannel.argA[0], -3.14159265f + 2 * 3.14159265f * spinDraw, 1e-5f);
}

}  // namespace
