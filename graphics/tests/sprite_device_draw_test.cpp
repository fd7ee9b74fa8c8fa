// A sprite frame drawn on the recording device.
#include "graphics/d3d_application.h"
#include "graphics/sprite_draw.h"
#include "graphics/sprite_services.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

// Sprites and the sprite registry are emptied before the base teardown, while the device their
// textures were made on still exists.
class SpriteDeviceDraw : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        GraphicsTest::TearDown();
    }
};

TEST_F(SpriteDeviceDraw, EachPartIsOneDrawWithItsBlendFactors) {
    CPathTable::Init(L"");
    SetSpriteLoaderServices(DeviceSpriteLoaderServices());
    const std::string path = GetSpriteLoaderServices().sprite_path("b");
    // Cuts the five characters of "b.spr", keeping the folder with its separator, so the textures
    // can be written beside the sprite file.
    const std::string folder = path.substr(0, path.size() - 5);
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA5";
    // The second value selects the blending: 0 for t0.png is expected to give inverse source alpha
    // as destination factor, 2 for t1.png to give one.
    desc.textures = {{"t0.png", 0}, {"t1.png", 2}};
    desc.frame_count = 1;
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
    // Forgets whatever loading recorded, so the counts below cover the drawing alone.
    backend_->ClearRecords();
    d3d_app->device->BeginScene();
    sprite->Draw(true);
    d3d_app->device->EndScene();
    EXPECT_EQ(sprite->drawn, 1);
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.render[gpu::kRsDestBlend], kBlendInvSrcAlpha);
    EXPECT_EQ(draws[1].state.render[gpu::kRsDestBlend], kBlendOne);
    // 0x144 is the Direct3D vertex format of transformed position (0x004), diffuse colour (0x040)
    // and one texture coordinate set (0x100).
    EXPECT_EQ(draws[1].state.fvf, 0x144u);  // the rotated part as a strip
    // Filter value 1 is point sampling in Direct3D.
    EXPECT_EQ(draws[0].state.sampler[0][gpu::kSampMinFilter], 1u);
    // The parts are 2 x 2 at offsets 0 and 4, so from position 10 the right edge is 10 + 4 + 2 =
    // 16 and the bottom 10 + 2 = 12; the rotation does not widen it.
    EXPECT_EQ(sprite->GetRect(), (ScreenRect{10, 10, 16, 12}));
}

}  // namespace
