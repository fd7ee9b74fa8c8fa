// A sprite frame drawn on the recording device.
#include <array>
#include <cstring>

#include "graphics/device/d3d_application.h"
#include "graphics/sprites/sprite_draw.h"
#include "graphics/sprites/sprite_services.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

class SpriteDeviceDraw : public graphics_testing::GraphicsTest {
protected:
    // Sprites and their registry are cleared before the base class takes its part of the setup
    // down.
    void TearDown() override {
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        GraphicsTest::TearDown();
    }
};

TEST_F(SpriteDeviceDraw, EachPartIsOneDrawWithItsBlendFactors) {
    CPathTable::Init(L"");
    const std::string path = CPathTable::Get(path_category::kSprite, "b");
    // Cuts the file name, one letter and a four-character extension, and keeps the separator at
    // the end. Another length of sprite name would need another number here.
    const std::string folder = path.substr(0, path.size() - 5);
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA5";
    // The number after each texture name chooses the blending: 0 gives the inverse source alpha
    // factor checked below, 2 the additive one.
    desc.textures = {{"t0.png", 0}, {"t1.png", 2}};
    desc.frame_count = 1;
    // The first number of a part picks its texture, 2, 2 is its size and the last pair its offset
    // from the sprite's point.
    desc.parts = {{0, 0, 0, 0, 2, 2, 0, 0}, {1, 0, 0, 0, 2, 2, 4, 0}};
    desc.transforms = {{0, 1, {0, 0, 0.5f}, {1, 1, 1}}};
    desc.animations = {{"A", "p0"}};
    AddFile(path, *sprite_tools::WriteSpriteFile(desc));
    const auto png = Png({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2);
    AddFile(folder + "t0.png", png);
    AddFile(folder + "t1.png", png);

    auto sprite = CreateSprite("b", 1);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0));
    sprite->position[0] = 10;
    sprite->position[1] = 10;
    // Drops what was recorded so far, so that the list holds the draws of this frame alone.
    backend_->ClearRecords();
    d3d_app->device->BeginScene();
    sprite->Draw(true);
    d3d_app->device->EndScene();
    // Counts the sprite once, although its two parts made two draws.
    EXPECT_EQ(sprite->drawn, 1);
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.render[gpu::kRsDestBlend], kBlendInvSrcAlpha);
    EXPECT_EQ(draws[1].state.render[gpu::kRsDestBlend], kBlendOne);
    EXPECT_EQ(draws[1].state.fvf, 0x144u);  // the rotated part as a strip
    EXPECT_EQ(draws[0].state.sampler[0][gpu::kSampMinFilter], 1u);
    // From the position (10, 10): the second part starts 4 to the right and is 2 wide, so the
    // right edge is 10 + 4 + 2 = 16 and the bottom 10 + 2 = 12.
    EXPECT_EQ(sprite->GetRect(), (ScreenRect{10, 10, 16, 12}));
}

TEST_F(SpriteDeviceDraw, Draw3DPlacesPartsAroundTheWorldPointLaterPartsInFront) {
    CPathTable::Init(L"");
    const std::string path = CPathTable::Get(path_category::kSprite, "c");
    const std::string folder = path.substr(0, path.size() - 5);
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA5";
    desc.textures = {{"t0.png", 0}, {"t1.png", 2}};
    desc.frame_count = 1;
    // Both parts have the same size and offset, so any difference in their depth comes from their
    // order.
    desc.parts = {{0, 0, 0, 0, 2, 2, -1, -2}, {1, 0, 0, 0, 2, 2, -1, -2}};
    desc.animations = {{"A", "p0"}};
    AddFile(path, *sprite_tools::WriteSpriteFile(desc));
    const auto png = Png({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2);
    AddFile(folder + "t0.png", png);
    AddFile(folder + "t1.png", png);
    auto sprite = CreateSprite("c", 1);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0));

    d3d_app->viewport = {0, 0, 64, 64, 0, 1};
    d3d_app->projection = gpu::MatrixPerspectiveFovLH(0.785398f, 1, 1, 100);
    D3D_SetView({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // Takes in the projection and view set above, so it has to follow them.
    D3D_UpdateCamera();
    // A vertex of format 0x144 is 28 bytes: a transformed position of 16, a colour of 4 and one
    // texture coordinate pair of 8. The first 12 bytes are x, y and depth.
    const auto vertex = [](const gpu::RecordedDraw& draw, int i) {
        float v[3];
        std::memcpy(v, draw.vertices.data() + i * 28, 12);
        return std::array<float, 3>{v[0], v[1], v[2]};
    };
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    sprite->Draw3D(5);
    ASSERT_EQ(backend_->draws().size(), 2u);
    const auto& first = backend_->draws()[0];
    const auto& second = backend_->draws()[1];
    EXPECT_EQ(first.state.fvf, 0x144u);
    // The 2 x 2 part is centred in x on the world point (the screen centre)
    // and stands on it.
    EXPECT_LT(vertex(first, 0)[0], 32.0f);
    EXPECT_GT(vertex(first, 1)[0], 32.0f);
    EXPECT_LT(vertex(first, 0)[1], 32.0f);
    // Vertices 2 and 3 are the bottom edge. It sits at the world point, which the 64 x 64 viewport
    // shows at y = 32.
    EXPECT_NEAR(vertex(first, 2)[1], 32.0f, 0.01f);
    EXPECT_LT(vertex(second, 0)[2], vertex(first, 0)[2]);  // in front
    EXPECT_EQ(first.state.render[gpu::kRsCullMode], 1u);
    EXPECT_EQ(sprite->drawn, 1);

    backend_->ClearRecords();
    // The argument filters by blending: 5 drew both parts, 2 draws just the part whose texture was
    // declared with 2.
    sprite->Draw3D(2);  // only the additive part
    ASSERT_EQ(backend_->draws().size(), 1u);
    EXPECT_EQ(backend_->draws()[0].state.textures[0], second.state.textures[0]);

    backend_->ClearRecords();
    // The eye is at z = -10 looking toward +z, so a sprite at -20 cannot be projected and must
    // make no draw.
    sprite->position[2] = -20;  // behind the camera
    sprite->Draw3D(5);
    EXPECT_TRUE(backend_->draws().empty());
    d3d_app->device->EndScene();
}

}  // namespace
