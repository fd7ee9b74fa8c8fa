/*
 * Checks the round shadow under a figure: how dark it is, where its square lies and when the
 * square reaches the batch it shares with other shadows. The tests give a shadow_t an alpha, a
 * place and a scale; it works out layers, colour and four vertices and adds them to the batch of
 * its 3D layer. end_frame empties that batch between frames in place of the layer. The batch lives
 * as long as some shadow or test holds it. The last fixture builds a whole figure from puppet data
 * and makes the shadow through set_shadow.
 */
#include "figure/round_shadow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_locater.h"
#include "figure/tests/figure_test_support.h"
#include "graphics/device/d3d_texture.h"
#include "parts_fixture.h"

namespace {

using figure_testing::locater_at;
using vessik::puppet::shadow_batch_t;
using vessik::puppet::shadow_t;

class RoundShadowTest : public figure_testing::PartsTest {
protected:
    // The shadow gets no anchors, so it lies where update or set_place puts it. It shares
    // ownership of the batch, which therefore lives at least as long as the shadow.
    std::unique_ptr<shadow_t> make(float size, float darkness, gpu::Vector3 offset = {}) {
        return std::make_unique<shadow_t>(vessik::puppet::shared_shadow_batch(host_),
                                          std::vector<std::unique_ptr<vessik::puppet::locater_t>>{},
                                          size, darkness, offset);
    }
    std::shared_ptr<shadow_batch_t> batch() { return vessik::puppet::shared_shadow_batch(host_); }
    // What the 3D layer does at the end of each drawn frame.
    void end_frame() {
        // Both halves of a frame's end matter: calls moves on, which tells frames apart, and the
        // lists start empty for the squares of the next one.
        ++batch()->calls;
        batch()->vertices.clear();
        batch()->indices.clear();
    }

    vessik::core::scene_3d_t host_;
};

TEST_F(RoundShadowTest, AlphaAboveOneByteIsSplitIntoLayers) {
    struct Case {
        float darkness;  // with size and scale 1, the alpha scale is darkness / 100
        std::int32_t alpha;
        std::int32_t layers;
        std::uint32_t layer_alpha;
    } cases[] = {
        {100, 255, 1, 255}, {120, 255, 2, 153},  // 306 in two layers
        {100, 0, 1, 0},     {100, 128, 1, 128}, {60, 255, 1, 153},
    };
    // The wanted alpha is alpha * darkness / 100. 120 with 255 gives more than one byte holds, so
    // two layers carry 153 each; 60 gives 153 and stays in one. Alpha 0 still counts as one layer.
    for (const Case& c : cases) {
        auto shadow = make(1.0f, c.darkness);
        shadow->set_alpha(c.alpha);
        shadow->update({}, 1.0f);
        EXPECT_EQ(shadow->layers(), c.layers) << c.darkness << " " << c.alpha;
        EXPECT_EQ(shadow->colour(), (c.layer_alpha << 24) | 0xFFFFFFu) << c.darkness;
        for (const auto& v : shadow->vertices()) EXPECT_EQ(v.colour, shadow->colour());
    }
}

// The scale is the cube root of figure scale times shadow size, multiplied by darkness / 100: 2 *
// 1.5 = 3 has the root 1.4422, and 0.6 of it is 0.8653.
TEST_F(RoundShadowTest, BiggerFiguresCastDarkerShadowsUpToALimit) {
    struct Case {
        float scale, size, darkness, alpha_scale;
    } cases[] = {
        {2.0f, 1.5f, 60.0f, 0.8653f},  // the cube root of 3, times 0.6
        {1.0f, 1.0f, 100.0f, 1.0f},
        {10.0f, 10.0f, 100.0f, 1.5f},  // the cube root of 100 is held at 1.5
    };
    for (const Case& c : cases) {
        auto shadow = make(c.size, c.darkness);
        shadow->set_alpha(255);
        shadow->update({}, c.scale);
        EXPECT_NEAR(shadow->alpha_scale(), c.alpha_scale, 1e-4) << c.scale << " " << c.size;
    }
}

TEST_F(RoundShadowTest, TheSquareLiesFlatUnderTheFigureAtItsSize) {
    auto shadow = make(2.0f, 100.0f, {0.0f, 0.5f, 1.0f});
    shadow->set_alpha(255);
    // Place (3, 4) plus offset (0, 1) puts the centre at x 3, z 5, and half of size 2 on each side
    // gives x 2 to 4 and z 4 to 6. The height 0.7 is 0.2 above the offset of 0.5.
    shadow->update({3.0f, 0.0f, 4.0f}, 1.0f);
    // Offset x and z move the square; offset y lifts its vertices.
    const float expected[4][3] = {{2, 0.7f, 4}, {4, 0.7f, 4}, {2, 0.7f, 6}, {4, 0.7f, 6}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const auto& v = shadow->vertices()[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i][2]) << i;
        EXPECT_EQ(v.u, uv[i][0]);
        EXPECT_EQ(v.v, uv[i][1]);
    }
}

TEST_F(RoundShadowTest, AnchorsDecideThePlacement) {
    struct Case {
        std::vector<gpu::Vector3> anchors;
        gpu::Vector3 given, expected;
    } cases[] = {
        {{}, {5, 0, 6}, {5, 1, 6}},                      // the figure's own place, lifted to 1
        {{{7, 3, 8}}, {0, 2, 0}, {7, 2, 8}},             // y stays the given one
        {{{0, 5, 0}, {2, 1, 4}}, {9, 0, 9}, {1, 1, 2}},  // halfway in x and z
        {{{0, 0, 0}, {2, 0, 0}, {1, 0, 2}}, {9, 3, 9}, {1, 3, 2.0f / 3.0f}},
    };
    // The centre is the mean of the anchors in x and z, as in (0 + 0 + 2) / 3 for the z of the
    // last row. The height comes from the given place and is at least 1; the anchors' own heights
    // do not count.
    for (const Case& c : cases) {
        const gpu::Vector3 p = vessik::puppet::shadow_placement(c.anchors, c.given);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.anchors.size();
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.anchors.size();
        EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.anchors.size();
    }
}

TEST_F(RoundShadowTest, AShadowFollowsItsAnchorFrames) {
    auto first = std::make_shared<gpu::Vector3>(gpu::Vector3{0, 5, 0});
    auto second = std::make_shared<gpu::Vector3>(gpu::Vector3{2, 1, 4});
    std::vector<std::unique_ptr<vessik::puppet::locater_t>> anchors;
    anchors.push_back(locater_at(first));
    anchors.push_back(locater_at(second));
    shadow_t shadow(batch(), std::move(anchors), 1.0f, 100.0f, {});
    shadow.set_alpha(255);
    shadow.update({50, 0, 50}, 1.0f);
    EXPECT_FLOAT_EQ(shadow.vertices()[0].x, 0.5f);  // centre (1, 2) minus half the size
    EXPECT_FLOAT_EQ(shadow.vertices()[0].z, 1.5f);
    *second = {4, 1, 4};
    // A new frame has to begin before the second update, as a square goes in once per batch frame.
    // The midpoint in x is now (0 + 4) / 2 = 2, so the left edge lies at 1.5.
    end_frame();
    shadow.update({50, 0, 50}, 1.0f);
    EXPECT_FLOAT_EQ(shadow.vertices()[0].x, 1.5f);
    auto copy = shadow.clone();
    auto& copied = static_cast<shadow_t&>(*copy);
    *first = {10, 0, 10};
    end_frame();
    // The anchors now stand at x 10 and 4, so the centre is 7 and the edge 6.5. The place given
    // here has no say in x and z, because there are anchors.
    copied.set_place({}, 1.0f);
    copied.prepare(255);
    EXPECT_FLOAT_EQ(copied.vertices()[0].x, 6.5f) << "the copy follows the same frames";
}

TEST_F(RoundShadowTest, ASquareIsHandedInOncePerBatchFrame) {
    auto shadow = make(1.0f, 120.0f);
    shadow->set_alpha(255);
    shadow->update({1, 0, 1}, 1.0f);
    shadow->update({2, 0, 1}, 1.0f);
    ASSERT_EQ(batch()->vertices.size(), 4u);
    EXPECT_EQ(batch()->indices, (std::vector<std::uint16_t>{0, 2, 1, 3, 1, 2, 0, 2, 1, 3, 1, 2}))
        << "two layers over the same four vertices";
    end_frame();
    auto second = make(1.0f, 100.0f);
    second->set_alpha(255);
    second->update({5, 0, 5}, 1.0f);
    shadow->update({2, 0, 1}, 1.0f);
    EXPECT_EQ(batch()->vertices.size(), 8u) << "a shadow made after a drawn frame goes in too";
    // The second square in the batch starts at vertex 4, so its last index is 4 + 2.
    EXPECT_EQ(batch()->indices.back(), 6u);
}

TEST_F(RoundShadowTest, FaintSquaresAreNotHandedIn) {
    struct Case {
        std::int32_t alpha;
        bool handed_in;
    } cases[] = {{8, false}, {9, true}, {0, false}};
    for (const Case& c : cases) {
        // Holding the batch keeps one object through end_frame, make and the check, though the
        // shadow of the previous round is gone.
        auto held = batch();
        end_frame();
        auto shadow = make(1.0f, 100.0f);
        shadow->prepare(c.alpha);
        EXPECT_EQ(batch()->vertices.size() == 4u, c.handed_in) << c.alpha;
    }
}

TEST_F(RoundShadowTest, TheBatchNeverOutgrowsSixteenBitIndices) {
    struct Case {
        std::size_t already;
        bool fits;
    } cases[] = {{65532, true}, {65533, false}, {70000, false}};
    // Four more vertices after 65532 end at index 65535, the largest a 16-bit index holds; after
    // 65533 the last would be 65536, so the square is left out whole.
    for (const Case& c : cases) {
        auto held = batch();
        end_frame();
        held->vertices.resize(c.already);
        auto shadow = make(1.0f, 100.0f);
        shadow->prepare(255);
        EXPECT_EQ(batch()->vertices.size(), c.fits ? c.already + 4 : c.already) << c.already;
        for (std::uint16_t index : batch()->indices)
            EXPECT_LT(std::size_t{index}, batch()->vertices.size());
    }
}

TEST_F(RoundShadowTest, OneBatchIsSharedAndBuiltAgainAfterItsLastUser) {
    AddFile("bmp\\battle\\shadow.png", Png(std::vector<std::uint32_t>(16, 0x80000000u), 4, 4));
    // A weak pointer watches the batch without counting as a user, so its expiry shows when the
    // last shadow lets go.
    std::weak_ptr<shadow_batch_t> first;
    {
        auto a = make(1.0f, 100.0f);
        auto b = make(1.0f, 100.0f);
        first = batch();
        ASSERT_NE(first.lock()->texture, nullptr) << "textured with battle\\shadow";
        EXPECT_EQ(host_.shadows().size(), 1u) << "listed once in the 3D layer";
        a.reset();
        EXPECT_FALSE(first.expired());
    }
    EXPECT_TRUE(first.expired());
    vessik::core::scene_3d_t other;
    auto shadow = std::make_unique<shadow_t>(
        vessik::puppet::shared_shadow_batch(other),
        std::vector<std::unique_ptr<vessik::puppet::locater_t>>{}, 1.0f, 100.0f, gpu::Vector3{});
    EXPECT_EQ(other.shadows().size(), 1u);
}

}  // namespace

namespace figure_testing {
namespace {

class FigureShadowTest : public FigureTest {};

TEST_F(FigureShadowTest, AFigureShadowFollowsTheAnchorFramesOfItsData) {
    // Just foot yields an anchor: ghost names no frame, and 7 lies beyond the two names listed.
    // The square of size 1 around (2, 3) therefore starts at (1.5, 2.5).
    WritePuppet(R"({"E": {".EFFECT_1": {".l": ["foot", "ghost"], ".s": [0, 1, 7]}}})");
    vessik::core::scene_3d_t scene;
    auto part = std::make_unique<recording_part_t>();
    part->frames = {{"foot", {2, 0, 3}}};  // "ghost" is no frame of the part
    auto figure = std::make_shared<puppet::implement_t>(&scene, 1, 1.0f, std::move(part));
    puppet::set_shadow(*figure, 1.0f, 100.0f, {});
    ASSERT_NE(figure->shadow, nullptr);
    auto& shadow = static_cast<puppet::shadow_t&>(*figure->shadow);
    shadow.set_place({40, 0, 40}, 1.0f);
    shadow.prepare(255);
    EXPECT_FLOAT_EQ(shadow.vertices()[0].x, 1.5f) << "under the foot, not the figure";
    EXPECT_FLOAT_EQ(shadow.vertices()[0].z, 2.5f);
    EXPECT_EQ(scene.shadows().size(), 1u);

    puppet::set_shadow(*figure, 0.0f, 100.0f, {});
    EXPECT_EQ(figure->shadow, nullptr) << "size 0 removes it";
    auto detached = std::make_shared<puppet::implement_t>(nullptr, 1, 1.0f,
                                                          std::make_unique<recording_part_t>());
    puppet::set_shadow(*detached, 1.0f, 100.0f, {});
    EXPECT_EQ(detached->shadow, nullptr) << "no shadow outside a 3D scene";
}

}  // namespace
}  // namespace figure_testing
