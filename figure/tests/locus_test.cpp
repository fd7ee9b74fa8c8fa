/*
 * Checks the ribbon a `locus_t` trails between two points: how samples of both ends become
 * vertices, how they widen, fade and expire, and how the strips reach the device. Each sample
 * gives two neighbouring vertices, end a and then end b, in two parallel strips, `coloured()` and
 * `white()`, with the oldest sample first. `sample` comes before `update`, which ages the samples,
 * drops faded ones and reports whether the ribbon is still alive. The drawing tests then compare
 * recorded draws and the render state left on the device.
 */
#include "figure/locus.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_locater.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/graphic_presets.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "parts_fixture.h"

namespace {

using figure_testing::locater_at;
using vessik::puppet::locus_param_t;
using vessik::puppet::locus_t;

constexpr double kStep = 1.0 / 60.0;

// The two anchors lie one unit apart on the y axis, so the width of a ribbon can be read straight
// from the y of end b.
class LocusTest : public figure_testing::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        tip_ = std::make_shared<gpu::Vector3>(gpu::Vector3{0, 0, 0});
        hilt_ = std::make_shared<gpu::Vector3>(gpu::Vector3{0, 1, 0});
    }
    // End a follows `tip_` and end b follows `hilt_`. The parameters are copied into a shared
    // const object, so a later change to the test's own `p` does not reach the locus.
    std::unique_ptr<locus_t> make(locus_param_t param, std::int32_t mode = 0, float repeat = 1.0f,
                                  std::shared_ptr<D3DTexture> texture = nullptr) {
        return std::make_unique<locus_t>(
            std::array<std::unique_ptr<vessik::puppet::locater_t>, 2>{locater_at(tip_),
                                                                      locater_at(hilt_)},
            std::make_shared<const locus_param_t>(param), std::move(texture), mode, repeat);
    }
    // One figure step: sample, then update.
    static bool step(locus_t& locus, double dt = kStep) {
        // Sampling first means the same step's `update` already ages the new sample by `dt`.
        locus.sample(dt);
        return locus.update(dt);
    }

    std::shared_ptr<gpu::Vector3> tip_, hilt_;
};

TEST_F(LocusTest, TheRibbonTakesItsAlphaFromTheParameters) {
    // The parameter replaces the top byte of the colour, here 0x44, and is clamped to 0..1 first.
    // An alpha of 0.5 gives 127.5, which becomes 0x80.
    struct Case {
        float alpha;
        std::uint32_t colour;
    } cases[] = {
        {1.0f, 0xFF102030u}, {0.5f, 0x80102030u}, {2.0f, 0xFF102030u}, {-1.0f, 0x00102030u}};
    for (const Case& c : cases) {
        locus_param_t p;
        p.colour = 0x44102030u;
        p.alpha = c.alpha;
        auto locus = make(p);
        locus->sample(0.0);
        EXPECT_EQ(locus->coloured()[0].colour, c.colour) << c.alpha;
        // Before any `update` the white strip is opaque whatever the alpha parameter says; the
        // fade test below shows `update` bringing the alpha into both strips.
        EXPECT_EQ(locus->white()[0].colour, 0xFFFFFFFFu);
    }
}

TEST_F(LocusTest, TheFirstFrameMapsTheTextureWithoutDividingByZero) {
    // With a single sample the oldest and the newest are the same, so there is no time span to
    // spread the repeats over. The coordinate along the ribbon must then be 0 and not the NaN of 0
    // / 0. Mode 1 puts that coordinate in u.
    auto locus = make({}, 1, 2.0f);
    EXPECT_TRUE(step(*locus));
    ASSERT_EQ(locus->coloured().size(), 2u);
    for (const auto& v : locus->coloured()) {
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_FALSE(std::isnan(v.v));
    }
}

TEST_F(LocusTest, TheTextureRunsAlongTheRibbonInEachOrientation) {
    // Samples at 0, 0.1 and 0.2 s with repeat 2: e is 0, 1 and 2.
    struct Case {
        // Mode 0 runs e along v and mode 1 along u, with the other coordinate 0 at end a and 1 at
        // end b. Modes 2 and 3 do the same with 1 - e, and 1 at end a and 0 at end b. In mode 2
        // the newest sample, e = 2, therefore has v = -1.
        std::int32_t mode;
        float a_u, a_v, b_u, b_v;  // of the middle sample, e = 1
        float newest_a_u, newest_a_v;
    } cases[] = {
        {0, 0, 1, 1, 1, 0, 2},  {1, 1, 0, 1, 1, 2, 0},  {2, 1, 0, 0, 0, 1, -1},
        {3, 0, 1, 0, 0, -1, 1}, {7, 0, 1, 0, 0, -1, 1},  // AND 3
    };
    for (const Case& c : cases) {
        locus_param_t p;
        p.fade_time = 10.0;
        auto locus = make(p, c.mode, 2.0f);
        for (int i = 0; i < 3; ++i) step(*locus, 0.1);
        ASSERT_EQ(locus->samples().size(), 3u);
        const auto& v = locus->coloured();
        // The sum covers both ends of the oldest sample. Modes 0 and 1 give one coordinate of 1
        // across the ribbon; modes 2 and 3 add 1 - 0 at each end, which makes 3.
        EXPECT_FLOAT_EQ(v[0].u + v[0].v + v[1].u + v[1].v, c.mode % 4 < 2 ? 1.0f : 3.0f)
            << "the oldest sample is at e = 0";
        EXPECT_FLOAT_EQ(v[2].u, c.a_u) << c.mode;
        EXPECT_FLOAT_EQ(v[2].v, c.a_v) << c.mode;
        EXPECT_FLOAT_EQ(v[3].u, c.b_u) << c.mode;
        EXPECT_FLOAT_EQ(v[3].v, c.b_v) << c.mode;
        EXPECT_FLOAT_EQ(v[4].u, c.newest_a_u) << c.mode;
        EXPECT_FLOAT_EQ(v[4].v, c.newest_a_v) << c.mode;
        EXPECT_EQ(locus->white()[2].u, v[2].u);
    }
}

TEST_F(LocusTest, SamplesWidenTowardTheirGrowFactor) {
    struct Case {
        float grow_factor;
        double elapsed;
        float expected_b_y;  // the segment is (0,0,0) to (0,1,0)
    } cases[] = {
        {1.0f, 0.25, 1.0f},
        {3.0f, 0.25, 1.5f},  // quadratic curve half way: width 1 + 0.25 x 2
        {3.0f, 0.5, 3.0f},
        {3.0f, 5.0, 3.0f},
    };
    for (const Case& c : cases) {
        locus_param_t p;
        p.grow_factor = c.grow_factor;
        p.grow_curve = 4;  // t squared
        p.grow_time = 0.5;
        // The long fade keeps the sample alive in the 5 s case, where growth has stopped at the
        // full factor because the curve's input does not pass 1.
        p.fade_time = 100.0;
        auto locus = make(p);
        locus->sample(0.0);
        locus->update(c.elapsed);
        EXPECT_FLOAT_EQ(locus->coloured()[1].position.y, c.expected_b_y) << c.grow_factor;
        EXPECT_FLOAT_EQ(locus->white()[1].position.y, c.expected_b_y) << c.grow_factor;
        // Growth moves end b away from end a, which stays on its anchor.
        EXPECT_FLOAT_EQ(locus->coloured()[0].position.y, 0.0f);
    }
}

TEST_F(LocusTest, SamplesFadeOnTheirCurveAndFadedOnesAreDropped) {
    locus_param_t p;
    p.colour = 0xFF102030u;
    p.alpha = 128.0f / 255.0f;
    p.fade_curve = 4;  // t squared
    p.fade_time = 0.5;
    auto locus = make(p);
    locus->sample(0.0);
    locus->update(0.25);
    // Half the fade time squared is 0.25, so 0.75 x 128 = 96 = 0x60 remains.
    EXPECT_EQ(locus->coloured()[0].colour, 0x60102030u) << "three quarters of alpha 128";
    EXPECT_EQ(locus->white()[0].colour, 0x60FFFFFFu);
    // With the default life the locus samples on; only the last half second
    // of samples is kept.
    for (int i = 0; i < 600; ++i) EXPECT_TRUE(step(*locus));
    // Half a second is 30 steps of 1/60 s; the bound of 31 leaves room for a sample right at the
    // limit.
    EXPECT_LE(locus->samples().size(), 31u);
    EXPECT_EQ(locus->coloured().size(), 2 * locus->samples().size());
}

TEST_F(LocusTest, ALocusEndsAfterItsLifeOnceEverySampleFaded) {
    struct Case {
        double fade_time;
        int steps_alive;  // steps of 0.125 s that still report true
    } cases[] = {
        {0.0, 2},  // samples vanish at once; sampling ends after 0.3 s
        {0.5, 5},  // the last sample, taken at 0.25 s, fades by 0.75 s
    };
    for (const Case& c : cases) {
        locus_param_t p;
        p.life = 0.3;
        p.fade_time = c.fade_time;
        auto locus = make(p);
        // Steps of 0.125 s add up exactly in binary, so the limits are met without rounding. The
        // loop's cap of 100 keeps a ribbon that never ends from hanging the test.
        int alive = 0;
        while (alive < 100 && step(*locus, 0.125)) ++alive;
        EXPECT_EQ(alive, c.steps_alive) << c.fade_time;
        EXPECT_TRUE(locus->samples().empty());
    }
}

TEST_F(LocusTest, NoAnchorsTakeNoSamplesAndOneEndStandsInForTheOther) {
    // The locus must also accept null parameters and a null texture here.
    auto none = std::make_unique<locus_t>(
        std::array<std::unique_ptr<vessik::puppet::locater_t>, 2>{}, nullptr, nullptr, 0, 1.0f);
    none->sample(kStep);
    EXPECT_TRUE(none->samples().empty());
    auto one = std::make_unique<locus_t>(
        std::array<std::unique_ptr<vessik::puppet::locater_t>, 2>{nullptr, locater_at(hilt_)},
        nullptr, nullptr, 0, 1.0f);
    one->sample(kStep);
    // Both vertices fall on the one anchor at y = 1, so the sample has no width.
    ASSERT_EQ(one->coloured().size(), 2u);
    EXPECT_EQ(one->coloured()[0].position.y, 1.0f);
    EXPECT_EQ(one->coloured()[1].position.y, 1.0f);
}

class LocusDrawTest : public LocusTest {
protected:
    // Clearing the records first limits the result to the draws of this one `render` call.
    // `second` marks a repeated pass over the same layer.
    std::vector<gpu::RecordedDraw> draw(locus_t& locus, std::int32_t layer, bool second = false) {
        backend_->ClearRecords();
        gpu::Device* d = d3d_app->device;
        EXPECT_EQ(d->BeginScene(), gpu::kOk);
        vessik::render::layer_record_t record;
        record.layer = layer;
        record.second = second;
        locus.render(record);
        d->EndScene();
        return backend_->draws();
    }
    std::uint32_t state(std::uint32_t which) {
        std::uint32_t value = 0;
        d3d_app->device->GetRenderState(which, &value);
        return value;
    }
};

TEST_F(LocusDrawTest, TexturedRibbonsDrawTheColouredStripTwiceThenTheWhiteOne) {
    AddFile("bmp\\trail.png", Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
    auto texture = vessik::puppet::locus_texture("trail");
    ASSERT_NE(texture, nullptr);
    // Asking for the name again while the first pointer is held must give the same object.
    EXPECT_EQ(vessik::puppet::locus_texture("trail"), texture) << "one texture per name";
    locus_param_t p;
    p.fade_time = 10.0;
    auto locus = make(p, 0, 1.0f, texture);
    for (int i = 0; i < 3; ++i) step(*locus);

    gpu::Device* d = d3d_app->device;
    // Each state set here differs from what the ribbon draws with, so a state that is not restored
    // shows up in the checks after the draws.
    d->SetRenderState(gpu::kRsLighting, 1);
    d->SetRenderState(gpu::kRsZWriteEnable, 1);
    d->SetRenderState(gpu::kRsAlphaTestEnable, 0);
    d->SetRenderState(gpu::kRsCullMode, gpu::kCullCcw);
    d->SetFVF(gpu::kFvfXyzRhw);
    vessik::graphic::apply_blend_preset(3);

    // Layer 4 is the one the ribbon draws in; the layers tried here must stay empty.
    for (int layer : {0, 1, 2, 3, 5, 6, 7}) EXPECT_TRUE(draw(*locus, layer).empty()) << layer;
    EXPECT_TRUE(draw(*locus, 4, true).empty()) << "a repeated pass draws nothing";
    const auto draws = draw(*locus, 4);
    ASSERT_EQ(draws.size(), 4u);
    const auto preset = [](int i) { return *vessik::graphic::blend_preset(i); };
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const auto& s = draws[i].state;
        EXPECT_EQ(draws[i].call.type, gpu::PrimitiveType::kTriangleStrip);
        // Three samples make six vertices, and a strip of six has four triangles.
        EXPECT_EQ(draws[i].call.primitive_count, 4u) << "two triangles per further sample";
        // Position takes 12 bytes, colour 4 and one pair of texture coordinates 8.
        EXPECT_EQ(draws[i].call.vertex_stride, 24u);
        EXPECT_EQ(s.fvf, gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1);
        EXPECT_EQ(s.render[gpu::kRsLighting], 0u);
        EXPECT_EQ(s.render[gpu::kRsZEnable], 1u);
        EXPECT_EQ(s.render[gpu::kRsZWriteEnable], 0u);
        EXPECT_EQ(s.render[gpu::kRsAlphaTestEnable], 1u);
        EXPECT_EQ(s.render[gpu::kRsAlphaRef], 16u);
        EXPECT_EQ(s.render[gpu::kRsCullMode], gpu::kCullNone);
        EXPECT_NE(s.textures[0], nullptr);
        // The first two draws blend with preset 1 and the last two with preset 2.
        const auto blend = preset(i < 2 ? 1 : 2);
        EXPECT_EQ(s.render[gpu::kRsSrcBlend], blend.source) << i;
        EXPECT_EQ(s.render[gpu::kRsDestBlend], blend.destination) << i;
        std::uint32_t colour;
        // The colour follows the 12 bytes of position. Its top byte is masked off below because
        // the fade has already lowered the alpha.
        std::memcpy(&colour, draws[i].vertices.data() + 12, 4);
        EXPECT_EQ(colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    // Everything is given back.
    EXPECT_EQ(state(gpu::kRsLighting), 1u);
    EXPECT_EQ(state(gpu::kRsZWriteEnable), 1u);
    EXPECT_EQ(state(gpu::kRsAlphaTestEnable), 0u);
    EXPECT_EQ(state(gpu::kRsCullMode), gpu::kCullCcw);
    EXPECT_EQ(state(gpu::kRsSrcBlend), preset(3).source);
    std::uint32_t fvf = 0;
    d->GetFVF(&fvf);
    EXPECT_EQ(fvf, gpu::kFvfXyzRhw);
}

TEST_F(LocusDrawTest, UntexturedRibbonsDrawTheColouredStripOnceAdded) {
    locus_param_t p;
    p.fade_time = 10.0;
    auto locus = make(p);
    step(*locus);
    // Two vertices are one short of a triangle, so `render` must issue no draw call at all; the
    // second sample brings four vertices and two triangles.
    EXPECT_TRUE(draw(*locus, 4).empty()) << "one sample makes no triangle";
    step(*locus);
    const auto draws = draw(*locus, 4);
    ASSERT_EQ(draws.size(), 1u);
    // Without a texture the vertices carry no texture coordinates, and one draw with preset 2
    // takes the place of four.
    EXPECT_EQ(draws[0].state.fvf, gpu::kFvfXyz | gpu::kFvfDiffuse);
    EXPECT_EQ(draws[0].call.primitive_count, 2u);
    EXPECT_EQ(draws[0].state.textures[0], nullptr);
    EXPECT_EQ(draws[0].state.render[gpu::kRsSrcBlend], vessik::graphic::blend_preset(2)->source);
}

TEST_F(LocusDrawTest, ALocusJoinsTheRenderListOfItsScene) {
    // Declared before the locus, the scene is destroyed after it.
    vessik::core::scene_3d_t host;
    auto locus =
        vessik::puppet::make_locus(host, {locater_at(tip_), locater_at(hilt_)},
                                   std::make_shared<const locus_param_t>(), nullptr, 0, 1.0f);
    EXPECT_EQ(host.nodes().size(), 1u);
}

}  // namespace
