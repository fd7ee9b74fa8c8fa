// The glare composite: on the recording device, which copies of "GLARE" are
// drawn where, with which grey, which draws are left out because they would
// change nothing, and what the one-pass composite reads; on the OpenGL
// device, the picture the summed copies leave against the one the copies
// drawn each over the viewport leave, and the colours of the one pass.
#include "graphics/field/field_glare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_scene.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "tests/support/build_paths.h"
#include "vlib/path_table.h"

namespace {

// The sample content's glare composite effect, as shipped.
std::vector<std::uint8_t> ShippedCompositeEffect() {
    std::ifstream in(solvenk::testing::source_path("content/pack/shader/GlareComposite.fx"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const gpu::BaseTexture* TargetOf(const gpu::RecordedDraw& draw) {
    const gpu::Surface* target = draw.state.render_targets[0];
    return target != nullptr ? target->container() : nullptr;
}

const gpu::BaseTexture* TextureOf(const gpu::Ref<D3DTexture>& slot) {
    return slot ? slot->texture.Get() : nullptr;
}

// The rectangle a quad's corners cover, the half-pixel shift taken back.
D3DTexture::FRect Covered(const gpu::RecordedDraw& draw) {
    D3DTexture::QuadVertex corner[4];
    EXPECT_GE(draw.vertices.size(), sizeof corner);
    if (draw.vertices.size() < sizeof corner) return {};
    std::memcpy(corner, draw.vertices.data(), sizeof corner);
    D3DTexture::FRect r{corner[0].x, corner[0].y, corner[0].x, corner[0].y};
    for (const auto& v : corner) {
        r.left = std::min(r.left, v.x);
        r.top = std::min(r.top, v.y);
        r.right = std::max(r.right, v.x);
        r.bottom = std::max(r.bottom, v.y);
    }
    return {r.left + 0.5f, r.top + 0.5f, r.right + 0.5f, r.bottom + 0.5f};
}

gpu::Color ColourOf(const gpu::RecordedDraw& draw) {
    D3DTexture::QuadVertex corner;
    if (draw.vertices.size() < sizeof corner) return 0;
    std::memcpy(&corner, draw.vertices.data(), sizeof corner);
    return corner.colour;
}

class GlareCompositeTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        D3D_SetView({0, 5, -10}, {0, 0, 0}, {0, 1, 0});
    }

    // One frame of an empty field with the glare the "@glare" line gives,
    // a 1280 x 720 back buffer, `rect` as the viewport and sampler 0
    // magnifying with `magnification`.
    void Render(const std::string& glare, const gpu::Rect& rect, std::uint32_t magnification) {
        AddFile("mesh\\map\\glare_env.txt", {glare.begin(), glare.end()});
        environment_.Reset();
        ASSERT_TRUE(LoadFieldEnvironment(&environment_, "mesh\\map\\glare_env.txt"));
        d3d_app->present_parameters.back_buffer_width = 1280;
        d3d_app->present_parameters.back_buffer_height = 720;
        field_render_state().options = 0x08000000 | kFieldMapBaseOptions;
        gpu::Device* d = d3d_app->device;
        d->SetSamplerState(0, gpu::kSampMagFilter, magnification);
        d->BeginScene();
        backend_->ClearRecords();
        RenderFieldScene(nullptr, &environment_, &rect, map_);
        d->EndScene();
    }

    SFieldEnvironment environment_;
};

// The "@glare" values are intensity, scene overlay opacity and spread (1st
// to 3rd), then the direction and step counts; each copy's grey is the
// intensity over the number of copies. Without the composite's effect the
// steps onto the back buffer are blended one by one, each copy over it.
TEST_F(GlareCompositeTest, WithoutItsEffectTheCopiesAreAddedOneByOne) {
    struct Case {
        const char* glare;
        std::uint32_t grey;
        std::uint32_t overlay;  // alpha of the scene drawn over it; 0 = none
    };
    for (const Case c :
         {Case{"@glare 1.0 0.0 0.1 2 1", 0x80, 0}, Case{"@glare 0.5 0.25 0.1 2 1", 0x40, 0x40}}) {
        SCOPED_TRACE(c.glare);
        Render(c.glare, {0, 0, 1280, 720}, gpu::kTexFPoint);
        const FieldRenderState& state = field_render_state();
        // "SCENE" into "GLARE", "SCENE" dimmed onto the back buffer, the two
        // copies added, then the overlay.
        const auto& draws = backend_->draws();
        ASSERT_EQ(draws.size(), c.overlay != 0 ? 5u : 4u);
        EXPECT_EQ(TargetOf(draws[0]), TextureOf(state.glare));
        EXPECT_EQ(draws[0].state.textures[0], TextureOf(state.scene));
        EXPECT_EQ(TargetOf(draws[1]), nullptr);
        EXPECT_EQ(ColourOf(draws[1]), 0xFFD9D9D9u);
        // The first direction is a quarter turn (half of a half turn): the
        // copy stretches down by a tenth of the 720 rows only; the second,
        // three quarters, stretches up.
        const D3DTexture::FRect down = Covered(draws[2]), up = Covered(draws[3]);
        EXPECT_NEAR(down.left, 0.0f, 0.01f);
        EXPECT_NEAR(down.right, 1280.0f, 0.01f);
        EXPECT_NEAR(down.top, 0.0f, 0.01f);
        EXPECT_NEAR(down.bottom, 792.0f, 0.01f);
        EXPECT_NEAR(up.top, -72.0f, 0.01f);
        EXPECT_NEAR(up.bottom, 720.0f, 0.01f);
        for (int i : {2, 3}) {
            EXPECT_EQ(TargetOf(draws[i]), nullptr);
            EXPECT_EQ(draws[i].state.textures[0], TextureOf(state.glare));
            EXPECT_EQ(ColourOf(draws[i]), 0xFF000000u | c.grey << 16 | c.grey << 8 | c.grey);
            EXPECT_EQ(draws[i].state.render[gpu::kRsAlphaBlendEnable], 1u);
            EXPECT_EQ(draws[i].state.render[gpu::kRsSrcBlend], gpu::kBlendOne);
            EXPECT_EQ(draws[i].state.render[gpu::kRsDestBlend], gpu::kBlendOne);
        }
        if (c.overlay != 0) {
            EXPECT_EQ(ColourOf(draws[4]), c.overlay << 24 | 0x00FFFFFFu);
        }
    }
}

// With its effect, the copies are summed small, eight to a draw of its sum
// pass, the first replacing what the sum held and the others adding to it;
// the composite then puts the dimmed scene, the sum (when there are copies)
// and the overlay onto the back buffer in one draw that blends nothing.
TEST_F(GlareCompositeTest, WithItsEffectTheStepsOntoTheBackBufferAreOneDraw) {
    struct Case {
        const char* glare;
        std::size_t sums;  // draws into the sum
    };
    AddFile("shader\\GlareComposite.fx", ShippedCompositeEffect());
    CPathTable::Init(L"");
    for (const Case c : {
             Case{"@glare 0.5 0.25 0.1 2 1", 1},   // 2 copies
             Case{"@glare 0.001 0.5 0.1 4 2", 0},  // no copy: the composite alone
             Case{"@glare 0.5 0.001 0.1 4 2", 1},  // 8 copies, no overlay
             Case{"@glare 0.5 0.25 0.1 4 3", 2},   // 12 copies
         }) {
        SCOPED_TRACE(c.glare);
        Render(c.glare, {0, 0, 1280, 720}, gpu::kTexFPoint);
        const auto& draws = backend_->draws();
        // "GLARE" is filled when there are copies.
        ASSERT_EQ(draws.size(), c.sums == 0 ? 1 : c.sums + 2);
        const gpu::BaseTexture* sum = TextureOf(glare_sum_target());
        for (std::size_t i = 1; i <= c.sums; ++i) {
            const gpu::RecordedDraw& draw = draws[i];
            EXPECT_EQ(TargetOf(draw), sum);
            EXPECT_NE(draw.state.program.program, nullptr);
            // Magnified linearly, however sampler 0 was set; its picture is
            // the effect's parameter, which the pixel tests read back.
            EXPECT_EQ(draw.state.sampler[0][gpu::kSampMagFilter], gpu::kTexFLinear);
            EXPECT_EQ(draw.state.render[gpu::kRsAlphaBlendEnable], i == 1 ? 0u : 1u);
            EXPECT_EQ(draw.state.render[gpu::kRsSrcBlend], gpu::kBlendOne);
            EXPECT_EQ(draw.state.render[gpu::kRsDestBlend], gpu::kBlendOne);
        }
        const gpu::RecordedDraw& composite = draws.back();
        EXPECT_EQ(TargetOf(composite), nullptr);
        EXPECT_NE(composite.state.program.program, nullptr);
        EXPECT_EQ(composite.state.render[gpu::kRsAlphaBlendEnable], 0u);
        // The sum is magnified linearly; its pictures are the effect's
        // parameters, which the pixel tests read back.
        EXPECT_EQ(composite.state.sampler[1][gpu::kSampMagFilter], gpu::kTexFLinear);
        // The effect's states are gone again after its draw.
        std::uint32_t state = 0;
        d3d_app->device->GetRenderState(gpu::kRsDestBlend, &state);
        EXPECT_EQ(state, gpu::kBlendInvSrcAlpha);
        d3d_app->device->GetSamplerState(0, gpu::kSampMagFilter, &state);
        EXPECT_EQ(state, gpu::kTexFPoint);
    }
}

// A viewport no larger than the copies' sum gets the copies one by one,
// over the viewport, as a sum would save nothing.
TEST_F(GlareCompositeTest, ASmallViewportGetsTheCopiesOneByOne) {
    const gpu::Rect rect{0, 0, 200, 100};
    Render("@glare 1.0 0.0 0.1 2 1", rect, gpu::kTexFPoint);
    const gpu::BaseTexture* sum = TextureOf(glare_sum_target());
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 4u);
    for (const auto& draw : draws) EXPECT_NE(TargetOf(draw), sum);
    EXPECT_EQ(ColourOf(draws[1]), 0xFFD9D9D9u);
    // The stretch is a share of the back buffer, whatever the viewport.
    const D3DTexture::FRect down = Covered(draws[2]);
    EXPECT_NEAR(down.bottom, 100 + 72, 0.01f);
    EXPECT_NEAR(down.right, 200, 0.01f);
    for (int i : {2, 3}) {
        EXPECT_EQ(TargetOf(draws[i]), nullptr);
        EXPECT_EQ(draws[i].state.textures[0], TextureOf(field_render_state().glare));
        EXPECT_EQ(ColourOf(draws[i]), 0xFF808080u);
        EXPECT_EQ(draws[i].state.render[gpu::kRsDestBlend], gpu::kBlendOne);
    }
}

// A copy whose grey rounds to 0 adds nothing, and an overlay whose opacity
// rounds to 0 leaves the destination as it is: neither is drawn, nor is
// "GLARE" filled for no copy. The dimmed scene always is.
TEST_F(GlareCompositeTest, DrawsThatWouldChangeNothingAreLeftOut) {
    struct Case {
        const char* glare;
        std::size_t draws;
        bool copies, overlay;
    };
    for (const Case c : {
             Case{"@glare 0.001 0.5 0.1 4 2", 2, false, true},   // the scene, the overlay
             Case{"@glare 0.5 0.001 0.1 4 2", 10, true, false},  // GLARE, scene, 8 copies
             // GLARE, scene, 3 copies, overlay
             Case{"@glare 0.5 0.2 0.1 1 3", 6, true, true},
             // Ten billion copies, whose count overflows 32 bits: each too
             // faint to be seen.
             Case{"@glare 0.5 0.2 0.1 99999 99999", 2, false, true},
         }) {
        SCOPED_TRACE(c.glare);
        Render(c.glare, {0, 0, 1280, 720}, gpu::kTexFLinear);
        const auto& draws = backend_->draws();
        ASSERT_EQ(draws.size(), c.draws);
        const bool glare_filled = TargetOf(draws[0]) == TextureOf(field_render_state().glare);
        EXPECT_EQ(glare_filled, c.copies);
        const bool overlay = (ColourOf(draws.back()) >> 24) != 0xFF;
        EXPECT_EQ(overlay, c.overlay);
    }
}

// The OpenGL device with a 320 x 180 back buffer: "GLARE" is 32 texels
// square and its copies' sum 64 x 64.
class GlarePixelTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        CPathTable::Init(L"");
        AddFile("shader\\GlareComposite.fx", ShippedCompositeEffect());
        settings_values().GlareEnable = 1;
        settings_values().FieldReduce = 0;
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kWidth, kHeight, &why)) GTEST_SKIP() << why;
        gpu::Device* d = d3d_app->device;
        d->SetRenderState(gpu::kRsLighting, 0);
        d->SetRenderState(gpu::kRsFogEnable, 0);
        d->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
        d->SetSamplerState(0, gpu::kSampMinFilter, gpu::kTexFPoint);
    }

    // The background picture, stretched over the screen, is all the field
    // shows.
    void Show(const std::vector<std::uint32_t>& picture, std::uint32_t width,
              std::uint32_t height) {
        const std::string name = "picture" + std::to_string(width) + ".png";
        AddFile("mesh\\map\\" + name, Png(picture, width, height));
        environment_.background_image = name;
        environment_.background_colour = 0xFFFFFFFFu;
        field_render_state().options = kFieldMapBaseOptions;
    }

    static std::vector<std::uint32_t> BackBuffer() {
        gpu::Surface* surface = d3d_app->device->back_buffer();
        gpu::LockedRect locked;
        std::vector<std::uint32_t> pixels(kWidth * kHeight);
        EXPECT_EQ(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[y * kWidth],
                        static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch,
                        kWidth * 4);
        surface->UnlockRect();
        return pixels;
    }

    // The composite as its steps read, each copy of "GLARE" added over the
    // whole back buffer, from the "SCENE" the frame left; the copies
    // magnified linearly.
    void DrawCopiesOneByOne() {
        const FieldRenderState& state = field_render_state();
        ASSERT_TRUE(state.scene && state.glare);
        gpu::Device* d = d3d_app->device;
        d->SetRenderState(gpu::kRsAlphaBlendEnable, 0);
        d->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendOne);
        d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendZero);
        d->SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressClamp);
        d->SetSamplerState(0, gpu::kSampAddressV, gpu::kTAddressClamp);
        const D3DTexture::FRect screen{0, 0, float(kWidth), float(kHeight)};
        const D3DTexture::FRect glare{0, 0, float(state.glare->texture_width),
                                      float(state.glare->texture_height)};
        D3D_SetRenderTarget(state.glare.Get());
        gpu::Viewport small{0, 0, state.glare->texture_width, state.glare->texture_height, 0, 1};
        D3D_SetViewport(&small);
        state.scene->DrawQuad(glare, &screen, 0xFFFFFFFFu, 0);
        D3D_SetRenderTarget(nullptr);
        gpu::Viewport whole{0, 0, kWidth, kHeight, 0, 1};
        D3D_SetViewport(&whole);
        d->BeginScene();
        state.scene->DrawQuad(screen, &screen, 0xFFD9D9D9u, 0);
        d->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendOne);
        d->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFLinear);
        const std::int32_t directions = environment_.glare_integers[0];
        const std::int32_t steps = environment_.glare_integers[1];
        const float spread = environment_.glare_reals[0];
        const std::uint32_t g =
            ChannelByte(environment_.glare_reals[1] / static_cast<float>(directions * steps));
        for (std::int32_t k = 0; k < directions; ++k) {
            const float theta =
                (static_cast<float>(k) + 0.5f) * 6.2831855f / static_cast<float>(directions);
            for (std::int32_t i = 1; i <= steps; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(steps);
                const float dx = float(kWidth) * spread * f * std::cos(theta);
                const float dy = float(kHeight) * spread * f * std::sin(theta);
                D3DTexture::FRect r = screen;
                (dx < 0 ? r.left : r.right) += dx;
                (dy < 0 ? r.top : r.bottom) += dy;
                state.glare->DrawQuad(r, &glare, 0xFF000000u | g << 16 | g << 8 | g, 0);
            }
        }
        d->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
        d->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        const std::uint32_t overlay = ChannelByte(environment_.glare_reals[2]);
        state.scene->DrawQuad(screen, &screen, overlay << 24 | 0x00FFFFFFu, 0);
        d->EndScene();
    }

    static constexpr std::uint32_t kWidth = 320, kHeight = 180;
    SFieldEnvironment environment_;
};

// Each channel of the two pictures: the largest difference and the mean.
struct Difference {
    int largest = 0;
    double mean = 0;
};
Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Difference d;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int delta = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                       static_cast<int>((b[i] >> shift) & 0xFF));
            d.largest = std::max(d.largest, delta);
            total += static_cast<std::uint64_t>(delta);
        }
    d.mean = static_cast<double>(total) / static_cast<double>(a.size() * 3);
    return d;
}

TEST_F(GlarePixelTest, TheSummedCopiesShowWhatCopiesAddedOneByOneShow) {
    // A picture of five-pixel cells of unrelated colours, whose reduction
    // into "GLARE" jumps from texel to texel; and a smooth ramp, where a sum
    // placed or scaled wrongly would show.
    std::vector<std::uint32_t> cells(64 * 36);
    std::uint32_t seed = 12345;
    for (std::uint32_t& c : cells) {
        seed = seed * 1103515245u + 12345u;
        c = 0xFF000000u | (seed >> 8 & 0xFFFFFFu);
    }
    std::vector<std::uint32_t> ramp(256);
    for (std::uint32_t x = 0; x < 256; ++x) ramp[x] = 0xFF000000u | x << 16 | (255 - x) << 8 | x;
    struct Case {
        const char* name;
        const std::vector<std::uint32_t>* picture;
        std::uint32_t width, height;
        float intensity, overlay, spread;
        int largest;  // difference allowed anywhere, of 255
        double mean;
    };
    // The sum departs from the copies between its samples, most where
    // "GLARE" jumps from texel to texel: a copy's picture there bends by up
    // to its grey at each texel, which a sample every half texel follows to
    // within a quarter of that; the copies' own rounding to a byte differs
    // as well.
    for (const Case c : {
             // The sample field's glare: a grey of 2 to each of 8 copies.
             Case{"cells, faint", &cells, 64, 36, 0.05f, 0.4f, 0.2f, 4, 0.5},
             // A grey of 32 to each, over a picture that changes smoothly.
             Case{"ramp, strong", &ramp, 256, 1, 1.0f, 0.2f, 0.1f, 6, 0.5},
         }) {
        SCOPED_TRACE(c.name);
        Show(*c.picture, c.width, c.height);
        environment_.glare_integers[0] = 4;
        environment_.glare_integers[1] = 2;
        environment_.glare_reals[0] = c.spread;
        environment_.glare_reals[1] = c.intensity;
        environment_.glare_reals[2] = c.overlay;
        gpu::Device* d = d3d_app->device;
        d->BeginScene();
        RenderFieldScene(nullptr, &environment_, nullptr, map_);
        d->EndScene();
        ASSERT_TRUE(glare_sum_target());
        ASSERT_EQ(glare_sum_target()->texture_width, 64u);
        const std::vector<std::uint32_t> summed = BackBuffer();
        DrawCopiesOneByOne();
        const Difference difference = Compare(summed, BackBuffer());
        EXPECT_LE(difference.largest, c.largest);
        EXPECT_LE(difference.mean, c.mean);
        field_render_state().background.Reset();
    }
}

// One colour over the viewport: every copy covers the sum wholly, which
// then holds the copies' count times each copy's byte; the one pass gives
// what the blended steps give on bytes: the scene times 217/255, the sum
// added and held at 255, then the scene over that at the overlay's byte,
// each step and each term of a blend rounded to a byte. It covers the
// viewport to its edges and nothing round it.
TEST_F(GlarePixelTest, TheOnePassGivesTheColoursOfTheBlendedSteps) {
    struct Case {
        const char* name;
        float intensity, overlay;
        gpu::Rect view;
    };
    const std::uint32_t scene = 0xFF40A0F0u, around = 0xFF102030u;
    const std::vector<std::uint32_t> picture(16, scene);
    const auto round_byte = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    const gpu::Rect screen{0, 0, kWidth, kHeight};
    for (const Case c : {
             Case{"the sample field's faint glare", 0.05f, 0.4f, screen},
             Case{"a strong glare past white", 1.0f, 0.2f, screen},
             Case{"no copy: the dimmed scene and the overlay", 0.001f, 0.5f, screen},
             Case{"no overlay", 0.5f, 0.0f, screen},
             Case{"a viewport inside the screen", 0.05f, 0.4f, {40, 30, 300, 170}},
         }) {
        SCOPED_TRACE(c.name);
        Show(picture, 4, 4);
        environment_.glare_integers[0] = 4;
        environment_.glare_integers[1] = 2;
        environment_.glare_reals[0] = 0.1f;
        environment_.glare_reals[1] = c.intensity;
        environment_.glare_reals[2] = c.overlay;
        gpu::Device* d = d3d_app->device;
        d->BeginScene();
        d->Clear(0, nullptr, gpu::kClearTarget, around, 1.0f, 0);
        RenderFieldScene(nullptr, &environment_, &c.view, map_);
        d->EndScene();
        const std::vector<std::uint32_t> shown = BackBuffer();
        const auto at = [&](std::int32_t x, std::int32_t y) {
            return shown[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
        };
        const int grey = round_byte(c.intensity / 8.0 * 255.0);
        const int k = round_byte(c.overlay * 255.0);
        const gpu::Rect& v = c.view;
        for (const int shift : {16, 8, 0}) {
            const int s = static_cast<int>(scene >> shift & 0xFF);
            const int sum = std::min(255, 8 * round_byte(s * grey / 255.0));
            const int glared = std::min(255, round_byte(s * 217 / 255.0) + sum);
            const int expected = round_byte(s * k / 255.0) + round_byte(glared * (255 - k) / 255.0);
            for (const auto& [x, y] :
                 {std::pair{v.left, v.top}, std::pair{v.right - 1, v.bottom - 1},
                  std::pair{(v.left + v.right) / 2, (v.top + v.bottom) / 2}}) {
                const int got = static_cast<int>(at(x, y) >> shift & 0xFF);
                EXPECT_NEAR(got, expected, 1) << "channel " << shift << " at " << x << ", " << y;
            }
        }
        if (v.left > 0) {
            EXPECT_EQ(at(v.left - 1, v.top) & 0xFFFFFFu, around & 0xFFFFFFu);
            EXPECT_EQ(at(v.right, v.bottom - 1) & 0xFFFFFFu, around & 0xFFFFFFu);
            EXPECT_EQ(at(v.left, v.bottom) & 0xFFFFFFu, around & 0xFFFFFFu);
        }
        field_render_state().background.Reset();
    }
}

}  // namespace
