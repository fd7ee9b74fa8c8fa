// Sprites loaded through the file layer and the texture cache.
#include "graphics/sprites/sprite_services.h"

#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/sprite_player.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

// Writes a one-frame sprite file before each test but not its picture, so that a test decides
// whether the picture is present, empty or missing.
class SpriteServicesTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        sprite_path_ = CPathTable::Get(path_category::kSprite, "chr\\a");
        ASSERT_TRUE(sprite_path_.ends_with("sprite\\chr\\a.spr")) << sprite_path_;
        // Cuts off the four characters of ".spr" and appends the picture's suffix: a.spr leads to
        // a_0.png in the same folder, where the loader looks for the bare name given in
        // desc.textures.
        texture_path_ = sprite_path_.substr(0, sprite_path_.size() - 4) + "_0.png";
        sprite_tools::SpriteFileDesc desc;
        desc.magic = "SPA4";
        desc.textures = {{"a_0.png", 0}};
        desc.frame_count = 1;
        desc.parts = {{0, 0, 0, 0, 2, 2, 0, 0}};
        desc.animations = {{"Stand", "p0"}};
        AddFile(sprite_path_, *sprite_tools::WriteSpriteFile(desc));
    }
    std::string sprite_path_, texture_path_;
    void TearDown() override {
        // Sprites go first because they hold the sprite data, then the data registry, and the
        // graphics base last.
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        GraphicsTest::TearDown();
    }
};

TEST_F(SpriteServicesTest, TexturesComeFromTheSpriteFolderThroughTheCache) {
    AddFile(texture_path_, Png({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2));
    {
        auto sprite = CreateSprite("chr\\a", 3);
        ASSERT_NE(sprite, nullptr);
        const auto& texture = sprite->data->textures[0];
        ASSERT_NE(texture, nullptr);
        // At least 2, not exactly 2: a texture may be wider than its picture.
        EXPECT_GE(texture->Width(), 2u);
        D3DTexture* cached = FindTextureByName(texture_path_.c_str(), 0, gpu::kFmtUnknown);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->references, 1);  // held by the sprite data only
        EXPECT_EQ(TextureMipLevels, 1u);   // the loader's count was put back
    }
    // The sprite died with the block, and with it the data's single reference, so the cache no
    // longer finds the texture.
    EXPECT_EQ(FindTextureByName(texture_path_.c_str(), 0, gpu::kFmtUnknown), nullptr);
}

TEST_F(SpriteServicesTest, PictureIsDecodedWhenTheSpriteFirstNeedsIt) {
    AddFile(texture_path_, Png({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2));
    auto sprite = CreateSprite("chr\\a", 1);
    ASSERT_NE(sprite, nullptr);
    // Creation alone puts nothing into the cache; the first DeviceTexture call below does.
    EXPECT_EQ(FindTextureByName(texture_path_.c_str(), 0, gpu::kFmtUnknown), nullptr);
    D3DTexture* drawn = sprite->data->textures[0]->DeviceTexture();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(FindTextureByName(texture_path_.c_str(), 0, gpu::kFmtUnknown), drawn);
    EXPECT_EQ(sprite->data->textures[0]->DeviceTexture(), drawn) << "made once";
    EXPECT_EQ(drawn->references, 1);
}

TEST_F(SpriteServicesTest, MissingOrEmptyTextureFailsTheSprite) {
    EXPECT_EQ(CreateSprite("chr\\a", 1), nullptr);
    // A sprite that failed halfway must not leave its data registered.
    EXPECT_EQ(SpriteData::RegisteredCount(), 0u);
    EXPECT_EQ(CreateSprite("chr\\absent", 1), nullptr);
    AddFile(texture_path_, {});
    EXPECT_EQ(CreateSprite("chr\\a", 1), nullptr);
}

}  // namespace
