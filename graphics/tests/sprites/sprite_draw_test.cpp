/*
 * Checks the quads that BuildSpriteQuads makes from a sprite: whole-pixel placement, mirroring,
 * blend choice and rotation. The fixture writes a small sprite file, and Make creates a sprite
 * from it with animation A already playing. Each test then changes the sprite's public fields,
 * builds quads into a vector and compares them with positions worked out by hand. The fixture's
 * file object supplies the textures, so it has to exist before the sprite is created and outlive
 * it.
 */
#include "graphics/sprites/sprite_draw.h"

#include <gtest/gtest.h>

#include <numbers>

#include "graphics/tests/sprites/sprite_fixture.h"

using sprite_testing::SpriteFiles;

namespace {

class SpriteQuads : public ::testing::Test {
protected:
    std::unique_ptr<ISprite> Make() {
        sprite_tools::SpriteFileDesc desc;
        desc.magic = "SPA5";
        desc.textures = {{"a.png", 0}, {"b.png", 2}};
        desc.frame_count = 2;
        // Frame 0: a 16 x 32 part at (-8, -32) and a 10 x 10 additive part.
        desc.parts = {
            {0, 0, 16, 0, 16, 32, -8, -32}, {1, 0, 0, 0, 10, 10, 4, 2}, {0, 1, 0, 0, 16, 16, 0, 0}};
        // Turns part 0 of frame 1 by a quarter. Frame 0 has no transform record, so animation A
        // draws upright parts and B a turned one.
        desc.transforms = {{1, 0, {0, 0, std::numbers::pi_v<float> / 2}, {1, 1, 1}}};
        desc.animations = {{"A", "p0"}, {"B", "p1"}};
        files.Add("s", desc);
        auto sprite = CreateSprite("s", 1);
        sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0);
        // The fractions make truncation visible: 100.7 counts as 100 and 50.2 as 50 unless
        // kSubPixel is set.
        sprite->position[0] = 100.7f;
        sprite->position[1] = 50.2f;
        return sprite;
    }
    SpriteFiles files;
};

TEST_F(SpriteQuads, PartsAreTruncatedToWholePixelsAndWidenTheDrawnRectangle) {
    auto sprite = Make();
    std::vector<SpriteQuad> quads;
    BuildSpriteQuads(*sprite, false, quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].x0, 92.0f);
    EXPECT_EQ(quads[0].x1, 108.0f);
    EXPECT_EQ(quads[0].y0, 18.0f);
    EXPECT_EQ(quads[0].y1, 50.0f);
    EXPECT_EQ(quads[0].source, (ScreenRect{16, 0, 32, 32}));
    EXPECT_FALSE(quads[0].transformed);
    // Union of both parts: the second spans 104 to 114 and 52 to 62, so it sets the right and
    // bottom edges.
    EXPECT_EQ(sprite->GetRect(), (ScreenRect{92, 18, 114, 62}));

    sprite->play_flags |= ISprite::kSubPixel;
    quads.clear();
    BuildSpriteQuads(*sprite, false, quads);
    EXPECT_FLOAT_EQ(quads[0].x0, 92.7f);
}

TEST_F(SpriteQuads, MirroringPlacesPartsAtMinusWidthMinusOffset) {
    auto sprite = Make();
    sprite->play_flags |= ISprite::kMirrorX | ISprite::kMirrorY;
    sprite->scale_x = 2;
    std::vector<SpriteQuad> quads;
    BuildSpriteQuads(*sprite, false, quads);
    // ox = -16 - (-8) = -8, scaled by 2; oy = -32 - (-32) = 0.
    EXPECT_EQ(quads[0].x0, 100.0f - 16);
    EXPECT_EQ(quads[0].x1, 100.0f + 16);
    EXPECT_EQ(quads[0].y0, 50.0f);
    // The quad's own corners stay in ascending order; mirroring shows in the source rectangle,
    // whose left and right (16, 32) and top and bottom (0, 32) are swapped.
    EXPECT_EQ(quads[0].source, (ScreenRect{32, 32, 16, 0}));
}

TEST_F(SpriteQuads, BlendModeChoice) {
    auto sprite = Make();
    std::vector<SpriteQuad> quads;
    BuildSpriteQuads(*sprite, true, quads);
    EXPECT_EQ(quads[0].blend_mode, 0u);
    EXPECT_EQ(quads[1].blend_mode, 2u);
    EXPECT_EQ(quads[1].destination_blend, kBlendOne);
    // An override applies except to additive and subtractive textures.
    sprite->blend_override = 4;
    quads.clear();
    BuildSpriteQuads(*sprite, true, quads);
    EXPECT_EQ(quads[0].blend_mode, 4u);
    EXPECT_EQ(quads[0].destination_blend, kBlendInvDestColor);
    EXPECT_EQ(quads[1].blend_mode, 2u);
}

TEST_F(SpriteQuads, RotatedPartsBecomeVertices) {
    auto sprite = Make();
    sprite->SetAnimation("B", ISprite::kVisible | ISprite::kPlaying, 0);
    sprite->position[0] = 100;
    sprite->position[1] = 50;
    std::vector<SpriteQuad> quads;
    BuildSpriteQuads(*sprite, false, quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_TRUE(quads[0].transformed);
    // A quarter turn about the quad's centre (108, 58), roll negated: the
    // top-left corner goes to the bottom-left.
    EXPECT_NEAR(quads[0].vertices[0].x, 100.0f, 1e-4);
    EXPECT_NEAR(quads[0].vertices[0].y, 66.0f, 1e-4);
    // The source's right edge, 16, divided by the fake texture's width of 256.
    EXPECT_EQ(quads[0].vertices[3].u, 16.0f / 256);

    // A sprite rotation turns the frame about the position and its centre.
    sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0);
    sprite->rotation = std::numbers::pi_v<float>;
    // Moves the turning centre 16 pixels above the position: 50 - 16 = 34.
    sprite->rotation_center_offset = 16;
    quads.clear();
    BuildSpriteQuads(*sprite, false, quads);
    ASSERT_TRUE(quads[0].transformed);
    // Centre (100, 34): the corner (92, 18) turns to (108, 50).
    EXPECT_NEAR(quads[0].vertices[0].x, 108.0f, 1e-4);
    EXPECT_NEAR(quads[0].vertices[0].y, 50.0f, 1e-4);
}

}  // namespace
