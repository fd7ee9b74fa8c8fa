// Articulated figures drawn on the OpenGL back end off-screen, read back
// pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/tests/articulated/articulated_fixture.h"

using namespace articulated;
using namespace articulated_testing;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

class ArticulatedPixels : public ArticulatedTest {
protected:
    void SetUp() override {
        ArticulatedTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
        // The 2D state the frame sets: texel alpha times vertex alpha.
        d3d_app->device->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
    }

    // A project over a 16 x 16 picture of `pixels`, with the given cell map
    // settings and cells, parts and part animations.
    std::shared_ptr<CArticulated> Make(const std::vector<std::uint32_t>& pixels,
                                       const std::string& settings, const std::string& cells,
                                       const std::string& parts, const std::string& animes) {
        Write("articulated\\p.sspj", ProjectXml({"p.ssae"}));
        Write("articulated\\p.ssae", PackXml("p", parts, Anime("a", 10, 1, animes)));
        Write("articulated\\cells.ssce",
              Tag("SpriteStudioCellMap", Tag("name", "cells") + Tag("imagePath", "cells.png") +
                                             settings + Tag("cells", cells)));
        AddFile("articulated\\cells.png", Png(pixels, 16, 16));
        auto player = CArticulated::Create("p");
        EXPECT_NE(player, nullptr) << ::testing::PrintToString(LogLines());
        if (!player) return nullptr;
        player->screen_position = {32, 32, 0.5f};
        player->Advance(0);  // starts the default motion
        return player;
    }

    // Clears to `background` and draws the figure flat.
    void DrawFlat(CArticulated& player, std::uint32_t background) {
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer | gpu::kClearStencil,
                     background, 1, 0);
        device.BeginScene();
        {
            CRenderPreprocess p(CurrentDeviceCamera(), 0);
            p.stencil_composition = false;
            player.Draw(p, {});
        }
        device.EndScene();
    }

    static std::string Cell(const char* name, const char* pos, const char* size) {
        return Tag("cell", Tag("name", name) + Tag("pos", pos) + Tag("size", size));
    }
};

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

TEST_F(ArticulatedPixels, SubtractAndMultiplyOverAKnownBackground) {
    const auto player =
        Make(std::vector<std::uint32_t>(256, 0xFF404040), "", Cell("a", "0 0", "8 8"),
             Part("sub", 0, -1, Tag("alphaBlendType", "sub")) +
                 Part("mul", 1, -1, Tag("alphaBlendType", "mul")),
             PartAnime("sub", Attribute("POSX", Key(0, "-10"))) +
                 PartAnime("mul", Attribute("POSX", Key(0, "10"))));
    ASSERT_NE(player, nullptr);
    DrawFlat(*player, 0xFF808080);
    // 0x80 less 0x40; 0x80 times 0x40 / 0xFF.
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(22, 32), 0x404040u);
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(42, 32), 0x202020u);
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(32, 32), 0x808080u);
}

TEST_F(ArticulatedPixels, MirrorWrapMirrorsBeyondThePicture) {
    // Left half red, right half green; the cell is twice the picture's width.
    std::vector<std::uint32_t> pixels(256);
    for (int i = 0; i < 256; ++i) pixels[i] = i % 16 < 8 ? kRed : kGreen;
    const struct {
        const char* wrap;
        std::uint32_t at_44;
    } cases[] = {{"mirror", kRed & 0xFFFFFF}, {"clamp", kGreen & 0xFFFFFF}};
    for (const auto& c : cases) {
        reset_articulated_resources_for_testing();
        const auto player = Make(pixels, Tag("wrapMode", c.wrap), Cell("a", "0 0", "32 16"),
                                 Part("p", 0, -1), PartAnime("p", ""));
        ASSERT_NE(player, nullptr);
        DrawFlat(*player, 0xFF000000);
        // The quad spans x 16 to 48: u 0 to 2.
        EXPECT_EQ(graphics_testing::BackBufferPixel(20, 32), kRed & 0xFFFFFF) << c.wrap;
        EXPECT_EQ(graphics_testing::BackBufferPixel(36, 32), kGreen & 0xFFFFFF) << c.wrap;
        EXPECT_EQ(graphics_testing::BackBufferPixel(44, 32), c.at_44) << c.wrap;
    }
}

TEST_F(ArticulatedPixels, TheStencilPathBlendsPartsInOrderBehindANearerScene) {
    const auto player = Make(
        std::vector<std::uint32_t>(256, 0xFFFFFFFF), "", Cell("a", "0 0", "16 16"),
        Part("back", 0, -1) + Part("front", 1, -1),
        PartAnime("back", Attribute("POSX", Key(0, "-4")) + Attribute("ALPH", Key(0, "0.5"))) +
            PartAnime("front", Attribute("POSX", Key(0, "4")) + Attribute("ALPH", Key(0, "0.5"))));
    ASSERT_NE(player, nullptr);
    gpu::Device& device = *d3d_app->device;
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer | gpu::kClearStencil,
                 0xFF000000, 1, 0);
    device.BeginScene();
    // A red scene quad nearer than the figure over x 40 to 48.
    struct {
        float x, y, z, rhw;
        std::uint32_t colour;
    } const quad[4] = {{39.5f, 0, 0.2f, 1, kRed},
                       {47.5f, 0, 0.2f, 1, kRed},
                       {47.5f, 64, 0.2f, 1, kRed},
                       {39.5f, 64, 0.2f, 1, kRed}};
    device.SetTexture(0, nullptr);
    device.SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZWriteEnable, 1);
    device.DrawPrimitiveUP(gpu::PrimitiveType::kTriangleFan, 2, quad, sizeof quad[0]);
    {
        detail::CRenderPreprocess3D p(CurrentDeviceCamera(), player->GetBounds(nullptr, {}), 0);
        player->Draw(p, {});
    }
    device.EndScene();
    // Each part alone blends half white over black; where they overlap the
    // second blends over the first; the nearer scene hides the figure.
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(22, 32), 0x808080u);
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(38, 32), 0x808080u);
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(32, 32), 0xC0C0C0u);
    EXPECT_EQ(graphics_testing::BackBufferPixel(42, 32), kRed & 0xFFFFFF);
    EXPECT_EQ(graphics_testing::BackBufferPixel(10, 32), 0u);
}

}  // namespace
